/*
 * Holds what one card shows: the card to draw, the state and time of the run behind it, earlier
 * runs, questions for the user and an optional failure record. Text becomes a state through
 * runCardStateFromRaw, and RunCardWords turns that state into a title and tone. RunCard::make
 * gathers the parts and fills in a default VeltoCard when none is given. The small query methods
 * work from the stored fields on each call, so nothing needs refreshing after a field changes.
 */
#pragma once
// The hub's card of one run of a routine, or of a routine that keeps failing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/foundation/VeltoCard.h"

namespace velto::kit {

enum class RunCardState { done, failed, asking, stopped, running };

// Matches the whole word, letter case included, so "Done" gives none. These words must stay equal
// to the ones in rawValue, or a written state won't read back.
inline std::optional<RunCardState> runCardStateFromRaw(std::string_view text) {
    if (text == "done") return RunCardState::done;
    if (text == "failed") return RunCardState::failed;
    if (text == "asking") return RunCardState::asking;
    if (text == "stopped") return RunCardState::stopped;
    if (text == "running") return RunCardState::running;
    return std::nullopt;
}

inline std::string rawValue(RunCardState s) {
    switch (s) {
    case RunCardState::done: return "done";
    case RunCardState::failed: return "failed";
    case RunCardState::asking: return "asking";
    case RunCardState::stopped: return "stopped";
    case RunCardState::running: return "running";
    }
    // Reached only by a value outside the five cases, such as one cast from a number. The switch
    // has no default, so a compiler can warn when a new case is left out.
    return "done";
}

namespace RunCardWords {
inline std::string title(RunCardState s) {
    switch (s) {
    case RunCardState::done: return "Ran";
    case RunCardState::failed: return "Failed";
    case RunCardState::asking: return "Asks you";
    case RunCardState::stopped: return "Stopped";
    case RunCardState::running: return "Running";
    }
    return "Ran";
}
inline CardTone tone(RunCardState s) {
    switch (s) {
    case RunCardState::done: return CardTone::ok;
    case RunCardState::failed: return CardTone::bad;
    case RunCardState::asking: return CardTone::warn;
    // Stopped and running share one tone, so only the title tells them apart.
    case RunCardState::stopped:
    case RunCardState::running: return CardTone::info;
    }
    return CardTone::info;
}
}  // namespace RunCardWords

struct RunCardAsk {
    std::string id;
    std::string question;
    std::vector<std::string> options;
    bool reply = false;
    // Plain text rather than an enum, so it can hold words this code doesn't know. Any word but
    // the exact "waiting", even an empty one, keeps the question out of waitingAsks().
    std::string state = "waiting";
    std::optional<std::string> answer;

    bool waiting() const { return state == "waiting"; }

    static RunCardAsk read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const RunCardAsk&) const = default;
};

struct RunCardRun {
    std::string runId;
    platform::Date at;
    std::string summary;
    RunCardState state = RunCardState::done;

    static RunCardRun read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const RunCardRun&) const = default;
};

struct RunCardFailure {
    std::string error;
    std::optional<platform::Date> since;
    int64_t count = 1;
    std::optional<platform::Date> acknowledgedAt;
    std::optional<platform::Date> remindedAt;
    std::optional<platform::Date> fixedAt;

    // Only a fix closes a failure; an acknowledged or reminded one is still open.
    bool open() const { return !fixedAt; }

    static RunCardFailure read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const RunCardFailure&) const = default;
};

struct RunCard {
    enum class Kind { result, failure };

    // The platform's earliest date, 1 January of year 1.
    static constexpr platform::Date distantPast{-63114076800.0};

    std::string id;
    Kind kind = Kind::result;
    VeltoCard card;
    std::string routineId;
    std::string routine;
    std::string runId;
    RunCardState state = RunCardState::done;
    // A card whose time was never set compares as older than one with a real time, so callers have
    // no empty case to handle.
    platform::Date at = distantPast;
    std::string summary;
    int64_t updates = 1;
    std::vector<RunCardRun> history;
    std::vector<RunCardAsk> asks;
    std::optional<std::string> chatId;
    std::optional<std::string> messageId;
    std::optional<RunCardFailure> failure;
    std::optional<platform::Date> repliedAt;

    static std::string rawValue(Kind k) { return k == Kind::failure ? "failure" : "result"; }
    // Exact match of the two words, else none.
    static std::optional<Kind> kindFromRaw(std::string_view text) {
        if (text == "result") return Kind::result;
        if (text == "failure") return Kind::failure;
        return std::nullopt;
    }

    // The card shown when the hub sends none.
    static VeltoCard defaultCard(Kind kind, RunCardState state, const std::string& routine, std::string icon) {
        // For a failure in state failed of the routine "Backup", this gives "routine.failed", the
        // icon, "Failed" and "Backup", with the last three values left empty.
        return VeltoCard{kind == Kind::failure ? "routine.failed" : "routine.result", std::move(icon),
                         RunCardWords::title(state), routine, std::nullopt, std::nullopt, std::nullopt};
    }

    // Every field; without a card, the default one, whose icon then tells a failure apart.
    static RunCard make(std::string id, Kind kind, std::optional<VeltoCard> card, std::string routineId,
                        std::string routine, std::string runId, RunCardState state, platform::Date at,
                        std::string summary, int64_t updates, std::vector<RunCardRun> history,
                        std::vector<RunCardAsk> asks, std::optional<std::string> chatId,
                        std::optional<std::string> messageId, std::optional<RunCardFailure> failure,
                        std::optional<platform::Date> repliedAt) {
        // Must run before the return below: defaultCard reads routine, which is moved away there.
        VeltoCard shown = card ? std::move(*card)
                               : defaultCard(kind, state, routine, kind == Kind::failure ? "routine.failed" : "routine");
        // The values are matched to fields by position, so they must follow the order of
        // declaration. Swapping neighbours of one type, such as routineId and routine, would still
        // compile.
        return RunCard{std::move(id),      kind,          std::move(shown),   std::move(routineId),
                       std::move(routine), std::move(runId), state,            at,
                       std::move(summary), updates,       std::move(history), std::move(asks),
                       std::move(chatId),  std::move(messageId), std::move(failure), repliedAt};
    }

    bool hasRun() const { return !runId.empty(); }
    // Returns copies in the order of asks, so changing one doesn't change the card.
    std::vector<RunCardAsk> waitingAsks() const {
        std::vector<RunCardAsk> out;
        for (const auto& a : asks)
            if (a.waiting()) out.push_back(a);
        return out;
    }
    // Looks at the failure record and not at kind, so a card without a record gives false whatever
    // its kind.
    bool canAcknowledge() const { return failure && !failure->fixedAt && !failure->acknowledgedAt; }

    static RunCard read(const platform::json::Obj& o);

    platform::json::Ordered toJson() const;
    bool operator==(const RunCard&) const = default;
};

}  // namespace velto::kit
