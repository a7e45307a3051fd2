#pragma once
// What a client keeps of the set-up tool's "setup.json" while it installs a hub, and the phase it shows.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "Platform/foundation/DateValue.h"

namespace velto::kit::setup {

struct SetupProgress {
    enum class Stage { starting, installing, done, failed };
    static constexpr std::array<Stage, 4> allStages{Stage::starting, Stage::installing, Stage::done, Stage::failed};
    static std::string_view word(Stage stage);
    static std::optional<Stage> stageFrom(std::string_view word);

    Stage stage = Stage::starting;
    std::optional<std::string> error;  // failed only, already a safe sentence
    std::optional<platform::Date> changedAt;

    // Any shape the file has taken: keys at the top or under "setup", "start", "firstRun", "first-run" or
    // "install". None for every reading problem.
    static std::optional<SetupProgress> read(std::optional<std::string_view> bytes);

    struct File;
    struct Newest;
    // The readable file changed last; on a tie the earlier in the list.
    static std::optional<Newest> newest(const std::vector<File>& files);

    // Lines trimmed and joined with one space, cut at 220 characters after the last sentence mark.
    static std::optional<std::string> shortSentence(std::string_view text);

    bool operator==(const SetupProgress&) const = default;
};

// One state file as the client read it: no bytes and no time when it is missing.
struct SetupProgress::File {
    std::optional<std::string> data;
    std::optional<platform::Date> modified;
};

struct SetupProgress::Newest {
    SetupProgress progress;
    std::optional<platform::Date> modified;
    bool operator==(const Newest&) const = default;
};

struct SetupRun {
    static constexpr platform::Duration give{2};
    static constexpr platform::Duration slowAfter{90};

    struct Working {
        std::string words;
        bool slow = false;
        bool operator==(const Working&) const = default;
    };
    struct Failed {
        std::string text;
        bool operator==(const Failed&) const = default;
    };
    using Phase = std::variant<Working, Failed>;

    platform::Date startedAt;

    // A state file of an earlier run is told by its time alone.
    bool isCurrent(const SetupProgress& progress, std::optional<platform::Date> modified) const;
    Phase phase(const std::optional<SetupProgress>& progress, std::optional<platform::Date> modified,
                platform::Date now) const;

    bool operator==(const SetupRun&) const = default;
};

}  // namespace velto::kit::setup
