#include "VeltoKit/projects/PlanPage.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "Platform/foundation/CalendarDays.h"
#include "Platform/foundation/TextOrder.h"
#include "VeltoKit/chat/ChatState.h"

namespace velto::kit {

namespace {

// Items by position, then title in text order; ties keep their stored order.
std::vector<PlanItem> sortedByPlace(std::vector<PlanItem> items) {
    std::vector<std::pair<std::string, PlanItem>> keyed;
    keyed.reserve(items.size());
    for (auto& i : items) {
        std::string key = platform::composed(i.title);
        keyed.emplace_back(std::move(key), std::move(i));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.second.position != b.second.position) return a.second.position < b.second.position;
        return a.first < b.first;
    });
    std::vector<PlanItem> out;
    out.reserve(keyed.size());
    for (auto& k : keyed) out.push_back(std::move(k.second));
    return out;
}

bool isStep(const PlanItem& i) { return i.kind.kind() == PlanKind::Case::step; }
bool is(const PlanItem& i, PlanState::Case state) { return i.state.kind() == state; }

}  // namespace

bool PlanScope::holds(const std::optional<std::string>& part, const ProjectPlan& plan) const {
    switch (case_) {
    case Case::whole: return true;
    case Case::part: return part == id_;
    case Case::unassigned: return !part || !plan.name(*part);
    }
    return false;
}

std::optional<RunLine> ChatTask::lastRun() const {
    if (!chat.lastRun) return std::nullopt;
    return line(*chat.lastRun);
}

bool isInProject(const status::Check& check, std::string_view name) {
    if (!check.path || name.empty()) return false;
    const std::string marker = "/Projects/" + std::string(name);
    const std::string& path = *check.path;
    return path.find(marker + "/") != std::string::npos || path.ends_with(marker);
}

PlanPage::PlanPage(const ProjectPlan& plan, const PlanScope& scope, const std::vector<Chat>& chatList,
                   const std::vector<ChatAtWork>& atWork, const std::vector<status::Check>& checks,
                   platform::Date now, const icu::Calendar& calendar) {
    std::vector<PlanItem> scoped;
    for (const auto& i : plan.items)
        if (scope.holds(i.part, plan)) scoped.push_back(i);
    scoped = sortedByPlace(std::move(scoped));

    // The first entry of a repeated chat counts.
    std::unordered_map<std::string, const ChatAtWork*> byChat;
    for (const auto& w : atWork) byChat.try_emplace(w.chat.id, &w);

    auto lineOf = [&](const PlanItem& item) {
        PlanLine l{item, {}};
        for (const auto& id : item.chats)
            if (auto found = byChat.find(id); found != byChat.end())
                l.atWork.push_back(ChatOnStep{found->second->chat, found->second->question.has_value()});
        return l;
    };

    count = PlanCount::of(scoped);
    std::vector<const PlanItem*> doneSteps;
    for (const auto& i : scoped) {
        if (isStep(i) && !is(i, PlanState::Case::dropped)) {
            if (is(i, PlanState::Case::done)) {
                doneSteps.push_back(&i);
            } else {
                PlanLine l = lineOf(i);
                (!l.atWork.empty() || is(i, PlanState::Case::working) ? working : todo).push_back(std::move(l));
            }
        } else if (i.kind.kind() == PlanKind::Case::idea && i.state.isOpen()) {
            ideas.push_back(i);
        } else if (i.kind.kind() == PlanKind::Case::problem && i.state.isOpen()) {
            problems.push_back(lineOf(i));
        }
    }
    std::stable_sort(doneSteps.begin(), doneSteps.end(),
                     [](const PlanItem* a, const PlanItem* b) { return a->doneMoreRecently(*b); });
    for (const PlanItem* i : doneSteps) done.push_back(*i);

    if (scope.kind() != PlanScope::Case::part)
        for (const auto& c : checks)
            if (c.state == status::HubState::down && isInProject(c, plan.project)) checksDown.push_back(c);

    // Every item but the dropped ones names the steps of a chat, in plain position order.
    std::vector<const PlanItem*> chatSteps;
    for (const auto& i : plan.items)
        if (!is(i, PlanState::Case::dropped)) chatSteps.push_back(&i);
    std::stable_sort(chatSteps.begin(), chatSteps.end(),
                     [](const PlanItem* a, const PlanItem* b) { return a->position < b->position; });

    std::vector<const Chat*> projectChats;
    for (const auto& c : chatList)
        if (c.project == plan.project && scope.holds(c.part, plan)) projectChats.push_back(&c);
    std::stable_sort(projectChats.begin(), projectChats.end(),
                     [](const Chat* a, const Chat* b) { return a->updatedAt > b->updatedAt; });

    // The step titles of each listed chat, gathered in one walk over the items; an item that names a
    // chat twice counts once.
    std::unordered_map<std::string_view, std::pair<std::vector<std::string>, const PlanItem*>> stepsOf;
    for (const Chat* c : projectChats) stepsOf.try_emplace(c->id);
    for (const PlanItem* i : chatSteps)
        for (const auto& id : i->chats)
            if (auto found = stepsOf.find(id); found != stepsOf.end() && found->second.second != i) {
                found->second.first.push_back(i->title);
                found->second.second = i;
            }

    const platform::Date today = platform::startOfDay(calendar, now).value_or(now);
    const platform::Date yesterday = platform::dayBefore(calendar, today).value_or(today);
    std::array<std::vector<ChatTask>, 3> days;
    for (const Chat* c : projectChats) {
        ChatTask task{*c, StatusWord::resting, {}};
        if (auto found = byChat.find(c->id); found != byChat.end())
            task.status = found->second->question ? StatusWord::needsYou : StatusWord::working;
        task.steps = stepsOf.find(c->id)->second.first;
        const ChatDay day = c->updatedAt >= today       ? ChatDay::today
                            : c->updatedAt >= yesterday ? ChatDay::yesterday
                                                        : ChatDay::earlier;
        days[static_cast<size_t>(day)].push_back(std::move(task));
    }
    for (auto day : allChatDays)
        if (!days[static_cast<size_t>(day)].empty())
            chats.push_back(ChatDayGroup{day, std::move(days[static_cast<size_t>(day)])});
}

PlanPage::PlanPage(const ProjectPlan& plan, const PlanScope& scope, const ChatState& state,
                   const std::vector<status::Check>& checks, platform::Date now, const icu::Calendar& calendar)
    : PlanPage(plan, scope, state.chats, state.chatsAtWork(), checks, now, calendar) {}

}  // namespace velto::kit
