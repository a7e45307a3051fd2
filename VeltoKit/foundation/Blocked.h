#pragma once
// Why a plan item or a to-do is blocked, what it waits on, and the change that sets a blocked state.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"

namespace velto::kit {

// One task or plan item that blocked work waits on.
struct WaitingOn {
    // "task", "plan", or any other text kept as it came.
    class Kind {
    public:
        enum class Case { task, plan, unknown };
        static Kind fromRaw(std::string_view text);
        Case kind() const { return case_; }
        const std::string& text() const { return text_; }
        bool operator==(const Kind&) const = default;

    private:
        Kind(Case c, std::string text) : case_(c), text_(std::move(text)) {}
        Case case_;
        std::string text_;  // only for unknown
    };

    std::string id;
    Kind kind = Kind::fromRaw("");
    std::string title;
    std::optional<std::string> owner;
    std::string state;
    std::optional<std::string> project;

    static WaitingOn read(const platform::json::Obj& o);
    bool operator==(const WaitingOn&) const = default;
};

struct Blocked {
    std::string reason;
    std::vector<std::string> waitingOn;  // ids, as a change sends them
    std::optional<platform::Date> since;
    std::vector<WaitingOn> waiting;  // the hub's description of each

    // Only a missing or non-text reason fails; a row of `waiting` that can't be read is left out.
    static Blocked read(const platform::json::Obj& o);
    bool operator==(const Blocked&) const = default;
};

// What the client sends to set a blocked state.
struct BlockedChange {
    std::string reason;
    std::optional<std::vector<std::string>> waitingOn;

    // "reason" always, "waitingOn" only when present.
    platform::json::Ordered toJson() const;
    bool operator==(const BlockedChange&) const = default;
};

}  // namespace velto::kit
