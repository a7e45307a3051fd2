/*
 * Builds the checklist a screen shows by laying items held locally over the page from the hub. The
 * page's lists are taken first; held items in the chosen scope then replace their entries there,
 * are filed again by kind and state, and the lists are sorted. The chips count the plan's items by
 * part, with the same idea of an unassigned item as the checklist.
 */
#include "VeltoKit/projects/ShownChecklist.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "Platform/foundation/TextOrder.h"
#include "VeltoKit/projects/ProjectChecklist.h"

namespace velto::kit {
namespace {

using PartIds = std::unordered_set<std::string_view>;

// The set holds views into the plan's own strings, so the plan must outlive it and stay unchanged
// meanwhile.
PartIds partIds(const ProjectPlan& plan) {
    PartIds ids;
    for (const auto& p : plan.parts) ids.insert(p.id);
    return ids;
}

bool isPartOf(const std::optional<std::string>& part, const PartIds& parts) { return part && parts.contains(*part); }

std::vector<ShownLine> shown(const std::vector<PlanLine>& lines) {
    std::vector<ShownLine> out;
    out.reserve(lines.size());
    for (const auto& l : lines) out.push_back(ShownLine{l.item, l.atWork});
    return out;
}

bool byPlace(const PlanItem& a, const PlanItem& b) {
    if (a.position != b.position) return a.position < b.position;
    return platform::compareText(a.title, b.title) < 0;
}

}  // namespace

std::vector<PartChip> PartChip::all(const ProjectPlan& plan) {
    // Each part's items, gathered in one walk over the items.
    std::unordered_map<std::string_view, std::vector<PlanItem>> itemsOf;
    // Parts are entered before any item is filed, so a part without items still gets a chip and
    // the at() below always finds its entry.
    for (const auto& part : plan.parts) itemsOf.try_emplace(part.id);
    std::vector<PlanItem> loose;
    for (const auto& item : plan.items) {
        // An item with no part, or with a part the plan doesn't list, counts towards the whole
        // project.
        auto found = item.part ? itemsOf.find(*item.part) : itemsOf.end();
        (found != itemsOf.end() ? found->second : loose).push_back(item);
    }
    std::vector<PartChip> out;
    for (const auto& part : plan.parts) out.push_back(PartChip{part.id, part.name, PlanCount::of(itemsOf.at(part.id))});
    const PlanCount count = PlanCount::of(loose);
    if (count.total > 0) out.push_back(PartChip{std::string(wholeProject), "Whole project", count});
    return out;
}

ShownChecklist::ShownChecklist(const PlanPage& page, const ProjectPlan& plan, const PlanScope& scope,
                               const std::vector<PlanItem>& held) {
    const ProjectChecklist list(page, {});
    working = shown(list.working);
    review = shown(list.review);
    todo = shown(list.todo);
    done = list.done;
    ideas = list.ideas;
    problems = shown(list.problems);
    checksDown_ = list.checksDown;
    // The count and checksDown_ stay as the page gave them; the held items below don't alter them.
    count_ = list.count;

    const PartIds parts = partIds(plan);
    std::vector<const PlanItem*> inScope;
    for (const auto& item : held) {
        if (item.project != plan.project) continue;
        bool fits = false;
        switch (scope.kind()) {
        case PlanScope::Case::whole: fits = true; break;
        // A part id missing from the plan is unassigned too, which matches the "Whole project"
        // chip.
        case PlanScope::Case::unassigned: fits = !isPartOf(item.part, parts); break;
        case PlanScope::Case::part: fits = item.part && *item.part == scope.partId(); break;
        }
        if (fits) inScope.push_back(&item);
    }
    // With nothing to lay over, the page's lists keep the order they came in.
    if (inScope.empty()) return;

    // The chats at work are known from the page's lines and not from the held items, so they must
    // be saved before the lines are dropped.
    std::map<std::string, std::vector<ChatOnStep>> chatsOf;
    for (const auto* lines : {&working, &todo, &review, &problems})
        for (const auto& line : *lines) chatsOf.emplace(line.item.id, line.atWork);
    std::set<std::string> ids;
    for (const auto* item : inScope) ids.insert(item->id);
    auto drop = [&](auto& list) {
        std::erase_if(list, [&](const auto& entry) {
            if constexpr (std::is_same_v<std::decay_t<decltype(entry)>, ShownLine>) return ids.count(entry.item.id) > 0;
            else return ids.count(entry.id) > 0;
        });
    };
    drop(working), drop(review), drop(todo), drop(done), drop(ideas), drop(problems);

    for (const auto* item : inScope) {
        auto found = chatsOf.find(item->id);
        ShownLine line{*item, found != chatsOf.end() ? found->second : std::vector<ChatOnStep>{}};
        // Kind is tested before state, so a problem or an idea stays in its own list whatever its
        // state.
        if (item->kind.kind() == PlanKind::Case::problem) problems.push_back(std::move(line));
        else if (item->kind.kind() == PlanKind::Case::idea) ideas.push_back(*item);
        else switch (item->state.kind()) {
            case PlanState::Case::done: done.push_back(*item); break;
            // Its old entry is already gone, so a dropped item vanishes from the lists.
            case PlanState::Case::dropped: break;
            case PlanState::Case::working: working.push_back(std::move(line)); break;
            case PlanState::Case::review: review.push_back(std::move(line)); break;
            default: (line.atWork.empty() ? todo : working).push_back(std::move(line)); break;
            }
    }
    auto lineOrder = [](const ShownLine& a, const ShownLine& b) { return byPlace(a.item, b.item); };
    for (auto* lines : {&working, &review, &todo, &problems}) std::stable_sort(lines->begin(), lines->end(), lineOrder);
    std::stable_sort(ideas.begin(), ideas.end(), byPlace);
    // Newest first by the done time, or by the update time where that is missing. Items with
    // neither go last, and two such items compare as equal, which the sort needs for a valid
    // order.
    std::stable_sort(done.begin(), done.end(), [](const PlanItem& a, const PlanItem& b) {
        auto at = [](const PlanItem& i) { return i.doneAt ? i.doneAt : i.updatedAt; };
        auto x = at(a), y = at(b);
        if (!y) return x.has_value();
        return x && *x > *y;
    });
}

std::optional<std::string> ShownChecklist::activity() const { return checklistActivity(working.size(), review.size()); }

bool ShownChecklist::contains(std::string_view itemId) const {
    auto inLines = [&](const std::vector<ShownLine>& l) {
        return std::any_of(l.begin(), l.end(), [&](const ShownLine& x) { return x.item.id == itemId; });
    };
    auto inItems = [&](const std::vector<PlanItem>& l) {
        return std::any_of(l.begin(), l.end(), [&](const PlanItem& x) { return x.id == itemId; });
    };
    return inLines(working) || inLines(review) || inLines(todo) || inLines(problems) || inItems(done) || inItems(ideas);
}

}  // namespace velto::kit
