/*
 * Compares the build on disk with the running one and decides what to do about a restart.
 * NewerBuildWatch::look remembers when a newer build was first seen and hands that time to
 * NewerBuild::decide, which weighs it with the idle state and the last attempt. RestartAttempt
 * turns that attempt into text and back, so the cool-down can be judged from a stored value.
 */
#include "VeltoKit/discovery/NewerBuild.h"

#include <charconv>
#include <cmath>

#include "Platform/foundation/PropertyList.h"
#include "Platform/foundation/Text.h"

namespace velto::kit {
namespace {

// 2^63: whole seconds at or past it (or below minus it) don't fit a signed 64-bit number.
constexpr double twoTo63 = 9223372036854775808.0;

// The upper bound is exclusive because 2^63 itself is one too many, while minus 2^63 still fits.
// Casting a double outside this range to a 64-bit integer is undefined, so stored asks here first.
bool fits64(double seconds) { return std::isfinite(seconds) && seconds >= -twoTo63 && seconds < twoTo63; }

}  // namespace

std::optional<DiskBuild> DiskBuild::read(const std::filesystem::path& bundle) {
    auto info = platform::readPropertyListFile(bundle / "Contents" / "Info.plist");
    if (!info || !info->dictionary()) return std::nullopt;
    auto build = info->text("CFBundleVersion");
    if (!build) return std::nullopt;
    return DiskBuild{std::move(build), info->text("CFBundleShortVersionString")};
}

std::optional<std::string> RestartIdle::busyWords() const {
    if (replyRunning) return "A reply is running.";
    if (unsentText) return "There is text you haven't sent.";
    if (unsavedInstructions) return "Instructions are typed and not saved.";
    if (sheetOpen) return "A window is open over Velto.";
    if (voiceOn) return "Voice mode is on.";
    return std::nullopt;
}

// Fractions are cut toward zero: build "1.4" at 1700000000.9 is stored as "1.4|1700000000".
std::optional<std::string> RestartAttempt::stored() const {
    double seconds = std::trunc(at.unixSeconds());
    if (!fits64(seconds)) return std::nullopt;
    return build + "|" + std::to_string(static_cast<std::int64_t>(seconds));
}

std::optional<RestartAttempt> RestartAttempt::fromStored(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    auto bar = text->find('|');
    if (bar == std::string::npos) return std::nullopt;
    std::string_view number = std::string_view(*text).substr(bar + 1);
    // std::from_chars accepts a minus but not a plus, so a leading plus is taken off first.
    if (number.starts_with('+')) number.remove_prefix(1);
    double seconds = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), seconds);
    // The number must use up all the text, so "12x" is refused. Words such as "inf" and "nan" do
    // read as doubles and are stopped by the range test below.
    if (number.empty() || ec != std::errc() || end != number.data() + number.size()) return std::nullopt;
    // A time that stored() couldn't write back is refused rather than kept as a time nobody can store.
    if (!fits64(std::trunc(seconds))) return std::nullopt;
    return RestartAttempt{text->substr(0, bar), platform::Date::fromUnix(seconds)};
}

// "1.20.3" gives 1, 20 and 3. "1..2" and "1." give none, because each has an empty piece.
std::optional<std::vector<std::int64_t>> NewerBuild::parts(const std::optional<std::string>& build) {
    if (!build) return std::nullopt;
    const std::string_view t = platform::trimSpacesAndTabs(*build);
    if (t.empty()) return std::nullopt;
    std::vector<std::int64_t> out;
    std::size_t start = 0;
    for (;;) {
        auto end = t.find('.', start);
        auto piece = t.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // With four numbers already kept, a fifth piece refuses the whole text. The limit of 12
        // digits keeps each number well inside 64 bits, which is why the conversion below needs no
        // error check.
        if (out.size() == 4 || piece.empty() || piece.size() > 12 ||
            piece.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        std::int64_t n = 0;
        std::from_chars(piece.data(), piece.data() + piece.size(), n);
        out.push_back(n);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return out;
}

// The first place that differs decides, compared as numbers: 1.10 is newer than 1.9 because 10 is
// greater than 9.
bool NewerBuild::isNewer(const std::optional<std::string>& onDisk, const std::optional<std::string>& running) {
    auto disk = parts(onDisk), run = parts(running);
    if (!disk || !run) return false;
    for (std::size_t i = 0; i < std::max(disk->size(), run->size()); ++i) {
        std::int64_t d = i < disk->size() ? (*disk)[i] : 0, r = i < run->size() ? (*run)[i] : 0;
        if (d != r) return r < d;
    }
    return false;
}

// Builds are matched as exact text here, so "1.2" and "1.2.0" count as different. An attempt 3599
// seconds ago is recent; one 3600 seconds ago is not.
bool NewerBuild::triedRecently(const std::optional<std::string>& build, const std::optional<RestartAttempt>& last,
                               platform::Date now) {
    return build && last && last->build == *build && (now - last->at).count() < cooldownSeconds;
}

// The order of the tests matters: a build first seen 12 seconds ago is still settling even if the
// app is busy, and a busy app is asked with its reason whether or not a restart was tried.
RestartDecision NewerBuild::decide(const std::optional<std::string>& running, const std::optional<std::string>& onDisk,
                                   std::optional<platform::Date> firstSeen, const RestartIdle& idle,
                                   const std::optional<RestartAttempt>& lastAttempt, platform::Date now) {
    if (!isNewer(onDisk, running)) return RestartDecision::nothing();
    if (!firstSeen || (now - *firstSeen).count() < settleSeconds) return RestartDecision::settling();
    const bool tried = triedRecently(onDisk, lastAttempt, now);
    if (auto busy = idle.busyWords()) return RestartDecision::askToRestart(std::move(busy));
    if (!tried) return RestartDecision::restartQuietly();
    // The app is idle, but this build was tried within the cool-down. Asking instead of restarting
    // keeps a restart that didn't take from repeating by itself.
    return RestartDecision::askToRestart(std::nullopt);
}

RestartDecision NewerBuildWatch::look(const std::optional<std::string>& running, const std::optional<std::string>& onDisk,
                                      const RestartIdle& idle, const std::optional<RestartAttempt>& lastAttempt,
                                      platform::Date now) {
    if (!onDisk || !NewerBuild::isNewer(onDisk, running)) {
        // Forgetting the build makes it settle from the start if it shows up again.
        seen.reset();
        return RestartDecision::nothing();
    }
    // A different build restarts the clock: if 1.3 is seen at second 0 and 1.4 at second 15, 1.4
    // settles until second 35. The look that first sees a build gets an age of 0, so it answers
    // settling.
    if (!seen || seen->build != *onDisk) seen = Seen{*onDisk, now};
    return NewerBuild::decide(running, onDisk, seen->at, idle, lastAttempt, now);
}

}  // namespace velto::kit
