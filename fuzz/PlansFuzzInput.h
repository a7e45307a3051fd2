#pragma once
// How a fuzz input drives the readers of the plan items that wait for the user and of an item's work
// log, shared by the records fuzz target and the test that replays the inputs kept for it: the bytes are
// read as both, and what reads keeps its promises. They are also read as a plan with the chats its object
// lists, shown as the page of the whole plan, of its first part and of no part, with its part chips; and
// as the rows of steps done lately, put into days. The chats are also put into groups every way a chat
// list offers.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "Platform/foundation/Json.h"
#include "VeltoKit/chat/ChatState.h"
#include "VeltoKit/foundation/Chat.h"
#include "VeltoKit/foundation/NumberText.h"
#include "VeltoKit/projects/PlanPage.h"
#include "VeltoKit/projects/ShownChecklist.h"
#include "VeltoKit/plans/DoneDayGroup.h"
#include "VeltoKit/plans/PlanAttention.h"
#include "VeltoKit/plans/PlanWorkLog.h"
#include "VeltoKit/plans/WorkerChip.h"
#include "fuzz/JsonDocument.h"

namespace velto::fuzz {

// Every open step, idea and problem of the scope on the page once, and every chat of the project in the
// scope under one day.
inline std::string checkPlanPage(const kit::ProjectPlan& plan, const kit::PlanScope& scope,
                                 const std::vector<kit::Chat>& chats, const icu::Calendar& calendar) {
    using kit::PlanKind;
    using kit::PlanState;
    const platform::Date now = platform::Date::fromUnix(1797365040);
    const kit::PlanPage page(plan, scope, chats, {}, {}, now, calendar);
    std::size_t steps = 0, ideas = 0, problems = 0, chatsInScope = 0;
    for (const auto& i : plan.items) {
        if (!scope.holds(i.part, plan)) continue;
        const bool dropped = i.state.kind() == PlanState::Case::dropped;
        steps += i.kind.kind() == PlanKind::Case::step && !dropped;
        ideas += i.kind.kind() == PlanKind::Case::idea && i.state.isOpen();
        problems += i.kind.kind() == PlanKind::Case::problem && i.state.isOpen();
    }
    if (page.working.size() + page.todo.size() + page.done.size() != steps) return "a plan page that loses or repeats a step";
    if (page.ideas.size() != ideas || page.problems.size() != problems) return "a plan page that loses or repeats an idea or problem";
    for (const auto& c : chats) chatsInScope += c.project == plan.project && scope.holds(c.part, plan);
    std::size_t shown = 0;
    for (const auto& day : page.chats) shown += day.tasks.size();
    if (shown != chatsInScope) return "a plan page that loses or repeats a chat";
    return {};
}

inline const icu::Calendar& plansCalendar() {
    static const std::unique_ptr<icu::Calendar> calendar = [] {
        UErrorCode status = U_ZERO_ERROR;
        return std::unique_ptr<icu::Calendar>(icu::Calendar::createInstance(
            icu::TimeZone::createTimeZone("Europe/Paris"), icu::Locale("en_US"), status));
    }();
    return *calendar;
}

// The first broken promise, or empty.
inline std::string runPlansInput(const std::uint8_t* data, std::size_t size) {
    namespace json = platform::json;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Every record here reads JSON only.
    if (!parsesAsJson(bytes)) return {};

    if (auto attention = json::decode<kit::PlanAttention>(bytes)) {
        auto again = json::decode<kit::PlanAttention>(bytes);
        if (!again || !(*again == *attention)) return "the same bytes read as other items that need the user";
        for (const auto& group : attention->projects) {
            for (const auto& item : group.items) {
                if (item.id() != item.item.id) return "an item that needs the user under another id";
                // A chip is a pure word of the item: dropped items never have one.
                if (item.item.state.kind() == kit::PlanState::Case::dropped && kit::workerChip(item.item, true, true))
                    return "a dropped item with a chip";
            }
        }
    }

    if (auto log = json::decode<kit::PlanWorkLog>(bytes)) {
        auto again = json::decode<kit::PlanWorkLog>(bytes);
        if (!again || !(*again == *log)) return "the same bytes read as another work log";
        for (const auto& entry : log->entries) {
            if (entry.id() != kit::secondsText(entry.at) + " " + entry.worker + " " + entry.text)
                return "a work entry's identity isn't its time, worker and text";
            if (!(kit::PlanWorkEntry::Kind::fromRaw(entry.kind.rawValue()) == entry.kind))
                return "a work entry's kind doesn't read back";
        }
        if (log->worker && log->worker->lastSeen(platform::Date{}).empty()) return "a worker without words";
    }

    if (auto plan = json::decode<kit::ProjectPlan>(bytes)) {
        const auto chats =
            json::decodeWith<std::vector<kit::Chat>>(bytes, [](const json::Obj& o) { return o.lenientList<kit::Chat>("chats"); })
                .valueOr({});
        std::vector<kit::PlanScope> scopes{kit::PlanScope::whole(), kit::PlanScope::unassigned()};
        if (!plan->parts.empty()) scopes.push_back(kit::PlanScope::part(plan->parts.front().id));
        for (const auto& scope : scopes)
            if (auto broken = checkPlanPage(*plan, scope, chats, plansCalendar()); !broken.empty()) return broken;
        kit::ChatState state;
        state.chats = chats;
        const platform::Date now = platform::Date::fromUnix(1797365040);
        const auto all = state.chatGroups(kit::ChatGrouping::none, "", now, plansCalendar());
        const std::size_t listed = all.empty() ? 0 : all.front().chats.size();
        for (auto by : kit::allChatGroupings) {
            std::size_t grouped = 0;
            for (const auto& group : state.chatGroups(by, "", now, plansCalendar())) grouped += group.chats.size();
            if (grouped != listed) return "chat groups that lose or repeat a chat";
        }
        const auto chips = kit::PartChip::all(*plan);
        if (chips.size() < plan->parts.size() || chips.size() > plan->parts.size() + 1) return "part chips that aren't one per part";
    }

    if (auto done = json::decodeWith<std::vector<kit::DoneStep>>(
            bytes, [](const json::Obj& o) { return o.lenientList<kit::DoneStep>("rows"); })) {
        std::size_t grouped = 0;
        for (const auto& day : kit::DoneStep::byDay(*done, platform::Date::fromUnix(1797365040), plansCalendar())) {
            if (day.steps.empty() || day.title.empty()) return "an empty day of done steps";
            grouped += day.steps.size();
        }
        if (grouped != done->size()) return "days that lose or repeat a done step";
    }
    return {};
}

}  // namespace velto::fuzz
