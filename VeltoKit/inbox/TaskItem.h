#pragma once
// One of the hub's to-dos as it is sent, with its shown state; read leniently: only the id and the title
// must read, every other key falls back to its default.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/foundation/Blocked.h"
#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/foundation/Chat.h"

namespace velto::kit {

class TaskShown {
public:
    enum class Case { unknown, todo, working, review, done, dropped };

    TaskShown() = default;
    // Never fails: an unknown text is kept.
    static TaskShown fromRaw(std::string_view raw);
    static TaskShown todo() { return TaskShown(Case::todo); }
    static TaskShown working() { return TaskShown(Case::working); }
    static TaskShown review() { return TaskShown(Case::review); }
    static TaskShown done() { return TaskShown(Case::done); }
    static TaskShown dropped() { return TaskShown(Case::dropped); }

    Case kind() const { return case_; }
    std::string rawValue() const;
    // "To do", "Working", "Waiting on you", "Done", "Stopped".
    std::string word() const;
    // working, review, todo, done, dropped.
    static const std::vector<TaskShown>& order();

    bool operator==(const TaskShown&) const = default;

private:
    explicit TaskShown(Case c) : case_(c) {}
    Case case_ = Case::unknown;
    std::string unknown_;
};

struct TaskItem {
    static constexpr std::string_view you = "you";

    std::string id;
    std::string title;
    std::optional<std::string> note;
    std::string owner{you};
    TaskShown state;
    TaskShown shown;
    std::optional<std::string> project;
    std::optional<std::string> part;
    std::optional<std::string> planItem;
    std::vector<std::string> chats;
    std::optional<std::string> reviewer;
    int64_t rounds = 0;
    std::optional<LastRun> lastRun;
    std::optional<std::string> handoff;
    std::string createdBy;
    std::string updatedBy;
    std::optional<platform::Date> createdAt;
    std::optional<platform::Date> updatedAt;
    std::optional<platform::Date> reviewAt;
    std::optional<platform::Date> doneAt;
    std::optional<std::string> due;
    std::optional<std::string> sourceChat;
    std::optional<std::string> sourceProject;
    std::optional<Blocked> blocked;

    static TaskItem read(const platform::json::Obj& o);

    bool isYours() const { return owner == you; }
    std::optional<BotID> bot() const;
    bool waitsForYou() const { return shown == TaskShown::review() && reviewer == you; }
    bool isPersonal() const;
    // The title cut to `n` characters at a word break where one is near, with "…".
    std::string shortTitle(std::size_t n) const;

    bool operator==(const TaskItem&) const = default;
};

}  // namespace velto::kit

namespace velto::platform::json {
// A string read by the shown-state rule; any other value fails.
template <>
struct Decode<kit::TaskShown> {
    static kit::TaskShown read(const Val& v);
};
}  // namespace velto::platform::json
