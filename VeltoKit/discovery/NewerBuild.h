#pragma once
// Noticing a newer build of a running app on disk and deciding whether to restart into it: do nothing,
// let the new build settle, ask the user, or restart quietly. Pure rules; the app owns the timer, the
// stored attempt and the restart.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"

namespace velto::kit {

struct DiskBuild {
    std::optional<std::string> build;    // "CFBundleVersion"
    std::optional<std::string> version;  // "CFBundleShortVersionString"

    // From the bundle's "Contents/Info.plist" (XML); none when it can't be read or its "CFBundleVersion"
    // isn't text. A binary information list reads as none.
    static std::optional<DiskBuild> read(const std::filesystem::path& bundle);
    bool operator==(const DiskBuild&) const = default;
};

struct RestartIdle {
    bool replyRunning = false;
    bool unsentText = false;
    bool sheetOpen = false;
    bool unsavedInstructions = false;
    bool voiceOn = false;

    bool isIdle() const { return !busyWords(); }
    // Why the app is busy, the weightiest reason first.
    std::optional<std::string> busyWords() const;
    bool operator==(const RestartIdle&) const = default;
};

struct RestartAttempt {
    std::string build;
    platform::Date at;

    // The build, "|", and whole seconds since 1970; none for a time that isn't finite or doesn't fit 64 bits.
    std::optional<std::string> stored() const;
    // None without a "|", or when what follows isn't a decimal number of seconds that is finite and fits
    // 64 bits.
    static std::optional<RestartAttempt> fromStored(const std::optional<std::string>& text);
    bool operator==(const RestartAttempt&) const = default;
};

struct RestartDecision {
    enum class Case { askToRestart, nothing, settling, restartQuietly };
    Case value = Case::nothing;
    // For askToRestart: why the app is busy, or none.
    std::optional<std::string> busy;

    static RestartDecision askToRestart(std::optional<std::string> busy) { return {Case::askToRestart, std::move(busy)}; }
    static RestartDecision nothing() { return {Case::nothing, {}}; }
    static RestartDecision settling() { return {Case::settling, {}}; }
    static RestartDecision restartQuietly() { return {Case::restartQuietly, {}}; }
    bool operator==(const RestartDecision&) const = default;
};

struct NewerBuild {
    static constexpr double settleSeconds = 20;
    static constexpr double cooldownSeconds = 3600;
    static constexpr platform::Duration lookEvery{300};
    static constexpr platform::Duration lookWhileWaiting{15};

    // Up to four dot-separated numbers of 1 to 12 ASCII digits each; blanks around are trimmed.
    static std::optional<std::vector<std::int64_t>> parts(const std::optional<std::string>& build);
    // False when either can't be read; a missing place counts as 0, so 1.2 and 1.2.0 are the same.
    static bool isNewer(const std::optional<std::string>& onDisk, const std::optional<std::string>& running);
    // A restart into this very build was tried less than the cool-down ago (or, by the clock, later than now).
    static bool triedRecently(const std::optional<std::string>& build, const std::optional<RestartAttempt>& last,
                              platform::Date now);
    static RestartDecision decide(const std::optional<std::string>& running, const std::optional<std::string>& onDisk,
                                  std::optional<platform::Date> firstSeen, const RestartIdle& idle,
                                  const std::optional<RestartAttempt>& lastAttempt, platform::Date now);
};

struct NewerBuildWatch {
    struct Seen {
        std::string build;
        platform::Date at;
        bool operator==(const Seen&) const = default;
    };
    // The newer build on disk and when it was first seen.
    std::optional<Seen> seen;

    // Keeps when it first saw the newer build; starts again for another build, clears once none is newer.
    RestartDecision look(const std::optional<std::string>& running, const std::optional<std::string>& onDisk,
                         const RestartIdle& idle, const std::optional<RestartAttempt>& lastAttempt, platform::Date now);
    bool operator==(const NewerBuildWatch&) const = default;
};

}  // namespace velto::kit
