/*
 * Builds a project's page by sorting the plan's items, checks and chats into the lists the page
 * shows. The main constructor filters and orders the items once, through scopedByPlace, then deals
 * them out by kind and state, looking up the chats at work on steps and problems by chat id. Down
 * checks and the chats grouped by day follow from the same scope. While it works it holds pointers
 * and views into the caller's lists, so those must stay unchanged until it returns; the finished
 * page holds copies. The second constructor only feeds a ChatState into the first.
 */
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

// The items in scope by position, then title in text order; ties keep their stored order. Only pointers
// move while sorting: each item is copied once, into the line or list that shows it.
std::vector<const PlanItem*> scopedByPlace(const ProjectPlan& plan, const PlanScope& scope) {
    // Pairs an item with its composed title, so that form is computed once per item and not again
    // at each comparison.
    struct Keyed {
        std::string title;
        const PlanItem* item;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(plan.items.size());
    for (const auto& i : plan.items)
        if (scope.holds(i.part, plan)) keyed.push_back(Keyed{platform::composed(i.title), &i});
    // Position decides first: "b" at position 1 comes before "a" at position 2, and titles are
    // compared only at equal positions.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.item->position != b.item->position) return a.item->position < b.item->position;
        return a.title < b.title;
    });
    std::vector<const PlanItem*> out;
    out.reserve(keyed.size());
    for (const auto& k : keyed) out.push_back(k.item);
    return out;
}

bool isStep(const PlanItem& i) { return i.kind.kind() == PlanKind::Case::step; }
bool is(const PlanItem& i, PlanState::Case state) { return i.state.kind() == state; }

}  // namespace

// An unset part equals no id, so the part case turns it away. Unassigned takes an unset part as
// well as an id the plan has no name for, so items left behind by a removed part still show up
// somewhere.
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

// For the name "app", "/x/Projects/app/src" matches by the marker with its slash and
// "/x/Projects/app" by its ending, while "/x/Projects/apple" matches neither. An empty name is
// refused first, since its marker would be a bare "/Projects/".
bool isInProject(const status::Check& check, std::string_view name) {
    if (!check.path || name.empty()) return false;
    const std::string marker = "/Projects/" + std::string(name);
    const std::string& path = *check.path;
    return path.find(marker + "/") != std::string::npos || path.ends_with(marker);
}

PlanPage::PlanPage(const ProjectPlan& plan, const PlanScope& scope, const std::vector<Chat>& chatList,
                   const std::vector<ChatAtWork>& atWork, const std::vector<status::Check>& checks,
                   platform::Date now, const icu::Calendar& calendar) {
    const std::vector<const PlanItem*> scoped = scopedByPlace(plan, scope);

    // The first entry of a repeated chat counts.
    std::unordered_map<std::string, const ChatAtWork*> byChat;
    for (const auto& w : atWork) byChat.try_emplace(w.chat.id, &w);

    // Looks up each of the item's chat ids among the chats at work, keeping the item's order; ids
    // with no chat at work are passed over.
    auto atWorkOn = [&](const PlanItem& item) {
        std::vector<ChatOnStep> on;
        for (const auto& id : item.chats)
            if (auto found = byChat.find(id); found != byChat.end())
                on.push_back(ChatOnStep{found->second->chat, found->second->question.has_value()});
        return on;
    };

    // The count is given every item in scope, also those that end up in none of the lists below.
    for (const PlanItem* i : scoped) count.add(*i);
    // Where each item goes is settled first, so each list is filled once, at its size, and each item is
    // copied straight into its place.
    struct Placed {
        const PlanItem* item;
        std::vector<ChatOnStep> atWork;
    };
    std::vector<Placed> workingAt, todoAt, problemsAt;
    std::vector<const PlanItem*> ideasAt, doneSteps;
    for (const PlanItem* i : scoped) {
        // A dropped step falls through to the other branches, but its kind is neither idea nor
        // problem, so no list shows it.
        if (isStep(*i) && !is(*i, PlanState::Case::dropped)) {
            if (is(*i, PlanState::Case::done)) {
                doneSteps.push_back(i);
            } else {
                // A chat at work is enough to list a step as working, whatever its open state
                // says. The target list is picked from `on` before the argument moves it away, an
                // order the language has guaranteed since C++17.
                std::vector<ChatOnStep> on = atWorkOn(*i);
                (!on.empty() || is(*i, PlanState::Case::working) ? workingAt : todoAt).push_back(Placed{i, std::move(on)});
            }
        } else if (i->kind.kind() == PlanKind::Case::idea && i->state.isOpen()) {
            ideasAt.push_back(i);
        } else if (i->kind.kind() == PlanKind::Case::problem && i->state.isOpen()) {
            problemsAt.push_back(Placed{i, atWorkOn(*i)});
        }
    }
    // Being stable, the sort leaves steps that neither side ranks as more recent in their order by
    // position and title.
    std::stable_sort(doneSteps.begin(), doneSteps.end(),
                     [](const PlanItem* a, const PlanItem* b) { return a->doneMoreRecently(*b); });
    auto lines = [](std::vector<Placed>& from, std::vector<PlanLine>& into) {
        into.resize(from.size());
        for (std::size_t k = 0; k < from.size(); ++k) {
            into[k].item = *from[k].item;
            into[k].atWork = std::move(from[k].atWork);
        }
    };
    auto items = [](const std::vector<const PlanItem*>& from, std::vector<PlanItem>& into) {
        into.resize(from.size());
        for (std::size_t k = 0; k < from.size(); ++k) into[k] = *from[k];
    };
    lines(workingAt, working);
    lines(todoAt, todo);
    lines(problemsAt, problems);
    items(ideasAt, ideas);
    items(doneSteps, done);

    // Checks are matched by the project's path and not by part, so the page of a single part
    // leaves them out.
    if (scope.kind() != PlanScope::Case::part)
        for (const auto& c : checks)
            if (c.state == status::HubState::down && isInProject(c, plan.project)) checksDown.push_back(c);

    // Every item but the dropped ones names the steps of a chat, in plain position order.
    std::vector<const PlanItem*> chatSteps;
    for (const auto& i : plan.items)
        if (!is(i, PlanState::Case::dropped)) chatSteps.push_back(&i);
    // These come from the whole plan and not from the scope, so a chat on one part's page also
    // names its items in other parts. Equal positions keep the stored order; titles play no role
    // here.
    std::stable_sort(chatSteps.begin(), chatSteps.end(),
                     [](const PlanItem* a, const PlanItem* b) { return a->position < b->position; });

    std::vector<const Chat*> projectChats;
    for (const auto& c : chatList)
        if (c.project == plan.project && scope.holds(c.part, plan)) projectChats.push_back(&c);
    // Newest first; the day groups are filled in this order and so keep it.
    std::stable_sort(projectChats.begin(), projectChats.end(),
                     [](const Chat* a, const Chat* b) { return a->updatedAt > b->updatedAt; });

    // The step titles of each listed chat, gathered in one walk over the items; an item that names a
    // chat twice counts once.
    std::unordered_map<std::string_view, std::pair<std::vector<std::string>, const PlanItem*>> stepsOf;
    // The keys are views of ids inside `chatList`. Each entry starts without titles and with a
    // null pointer, which later holds the last item that added a title: for an item listing chats
    // a, b, a, the second a finds that same item and adds nothing.
    for (const Chat* c : projectChats) stepsOf.try_emplace(c->id);
    for (const PlanItem* i : chatSteps)
        for (const auto& id : i->chats)
            if (auto found = stepsOf.find(id); found != stepsOf.end() && found->second.second != i) {
                found->second.first.push_back(i->title);
                found->second.second = i;
            }

    // Without a start of day only chats from `now` on count as today. Without a day before,
    // yesterday equals today, so its group stays empty and older chats go to earlier.
    const platform::Date today = platform::startOfDay(calendar, now).value_or(now);
    const platform::Date yesterday = platform::dayBefore(calendar, today).value_or(today);
    // Indexed by the value of ChatDay, so the size must match the number of days in the enum.
    std::array<std::vector<const Chat*>, 3> days;
    for (const Chat* c : projectChats) {
        const ChatDay day = c->updatedAt >= today       ? ChatDay::today
                            : c->updatedAt >= yesterday ? ChatDay::yesterday
                                                        : ChatDay::earlier;
        days[static_cast<size_t>(day)].push_back(c);
    }
    for (auto day : allChatDays) {
        const auto& dayChats = days[static_cast<size_t>(day)];
        if (dayChats.empty()) continue;
        ChatDayGroup& group = chats.emplace_back();
        group.day = day;
        group.tasks.resize(dayChats.size());
        for (std::size_t k = 0; k < dayChats.size(); ++k) {
            const Chat* c = dayChats[k];
            ChatTask& task = group.tasks[k];
            task.chat = *c;
            // A chat that isn't at work keeps the default status, resting.
            if (auto found = byChat.find(c->id); found != byChat.end())
                task.status = found->second->question ? StatusWord::needsYou : StatusWord::working;
            // The lookup can't miss, since every project chat was entered above. The titles are
            // copied and not moved, so a chat id that appears twice gets them both times.
            task.steps = stepsOf.find(c->id)->second.first;
        }
    }
}

PlanPage::PlanPage(const ProjectPlan& plan, const PlanScope& scope, const ChatState& state,
                   const std::vector<status::Check>& checks, platform::Date now, const icu::Calendar& calendar)
    : PlanPage(plan, scope, state.chats, state.chatsAtWork(), checks, now, calendar) {}

}  // namespace velto::kit
