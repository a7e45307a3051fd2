#pragma once
// A project's plan as its page shows it: the count, open steps being worked on and still to do, done
// steps newest first, open ideas and problems, the project's checks that are down, and its chats by day
// with the steps each is linked to. Built in one pass from records the caller holds.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/uversion.h>

#include "Platform/foundation/DateValue.h"
#include "VeltoKit/chat/ChatAtWork.h"
#include "VeltoKit/devices/RunLine.h"
#include "VeltoKit/foundation/Chat.h"
#include "VeltoKit/foundation/StatusWord.h"
#include "VeltoKit/plans/PlanCount.h"
#include "VeltoKit/plans/PlanItem.h"
#include "VeltoKit/plans/ProjectPlan.h"
#include "VeltoKit/status/Check.h"

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace velto::kit {

struct ChatState;

// Which items a page shows: the whole plan, one part by its id, or the items of no part of the plan.
class PlanScope {
public:
    enum class Case { whole, part, unassigned };
    static PlanScope whole() { return PlanScope(Case::whole, {}); }
    static PlanScope part(std::string id) { return PlanScope(Case::part, std::move(id)); }
    static PlanScope unassigned() { return PlanScope(Case::unassigned, {}); }

    Case kind() const { return case_; }
    const std::string& partId() const { return id_; }  // empty unless a part
    // Whether something placed in `part` of `plan` is in scope; a part no part of the plan has counts
    // as none.
    bool holds(const std::optional<std::string>& part, const ProjectPlan& plan) const;
    bool operator==(const PlanScope&) const = default;

private:
    PlanScope(Case c, std::string id) : case_(c), id_(std::move(id)) {}
    Case case_;
    std::string id_;
};

struct ChatOnStep {
    Chat chat;
    bool asking = false;  // the chat at work has an open question

    const std::string& id() const { return chat.id; }
    bool operator==(const ChatOnStep&) const = default;
};

struct PlanLine {
    PlanItem item;
    std::vector<ChatOnStep> atWork;  // in the order of the item's chats

    const std::string& id() const { return item.id; }
    bool operator==(const PlanLine&) const = default;
};

struct ChatTask {
    Chat chat;
    StatusWord status = StatusWord::resting;  // resting, working or needsYou
    std::vector<std::string> steps;          // titles of the items that list the chat

    const std::string& id() const { return chat.id; }
    // The chat's last run in one line; none without one.
    std::optional<RunLine> lastRun() const;
    bool operator==(const ChatTask&) const = default;
};

enum class ChatDay { today, yesterday, earlier };

inline constexpr std::array<ChatDay, 3> allChatDays{ChatDay::today, ChatDay::yesterday, ChatDay::earlier};

// "Today", "Yesterday", "Earlier": the raw value is the title.
constexpr std::string_view title(ChatDay d) {
    switch (d) {
    case ChatDay::today: return "Today";
    case ChatDay::yesterday: return "Yesterday";
    case ChatDay::earlier: return "Earlier";
    }
    return "Earlier";
}
constexpr std::string_view rawValue(ChatDay d) { return title(d); }
constexpr std::optional<ChatDay> chatDayFromRaw(std::string_view text) {
    for (auto d : allChatDays)
        if (title(d) == text) return d;
    return std::nullopt;
}

struct ChatDayGroup {
    ChatDay day = ChatDay::today;
    std::vector<ChatTask> tasks;

    ChatDay id() const { return day; }
    bool operator==(const ChatDayGroup&) const = default;
};

struct PlanPage {
    PlanCount count;
    std::vector<PlanLine> working;     // open steps with a chat at work or in the state working
    std::vector<PlanLine> todo;        // the other open steps
    std::vector<PlanItem> done;        // most recently done first
    std::vector<PlanItem> ideas;       // open ideas
    std::vector<PlanLine> problems;    // open problems
    std::vector<status::Check> checksDown;  // the project's checks that are down; none for one part
    std::vector<ChatDayGroup> chats;   // the project's chats by day: today, yesterday, earlier

    PlanPage() = default;
    // Days are the calendar's, in its time zone.
    PlanPage(const ProjectPlan& plan, const PlanScope& scope, const std::vector<Chat>& chats,
             const std::vector<ChatAtWork>& atWork, const std::vector<status::Check>& checks, platform::Date now,
             const icu::Calendar& calendar);
    // The state's chats and its chats at work.
    PlanPage(const ProjectPlan& plan, const PlanScope& scope, const ChatState& chats,
             const std::vector<status::Check>& checks, platform::Date now, const icu::Calendar& calendar);

    bool hasSteps() const { return !working.empty() || !todo.empty() || !done.empty(); }
    bool hasProblems() const { return !problems.empty() || !checksDown.empty(); }
    bool operator==(const PlanPage&) const = default;
};

// Whether the check belongs to the project of that name: its path holds "/Projects/<name>/" or ends in
// "/Projects/<name>", exactly.
bool isInProject(const status::Check& check, std::string_view name);

}  // namespace velto::kit
