/*
 * Gets progress counts either by tallying plan items or by reading the hub's own numbers, then
 * words them. The text and fraction methods work the same on both.
 */
#include "VeltoKit/plans/PlanCount.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/Percent.h"

namespace velto::kit {

using platform::json::Obj;

void PlanCount::add(const PlanItem& i) {
    switch (i.kind.kind()) {
    case PlanKind::Case::step:
        // A dropped step leaves the total too, so 2 done, 1 open and 1 dropped count as "2 of 3".
        if (i.state.kind() == PlanState::Case::dropped) break;
        ++total;
        if (i.state.kind() == PlanState::Case::done) ++done;
        break;
    case PlanKind::Case::idea:
        // Ideas and problems count only while open and never touch the progress numbers.
        if (i.state.isOpen()) ++ideas;
        break;
    case PlanKind::Case::problem:
        if (i.state.isOpen()) ++problems;
        break;
    case PlanKind::Case::unknown: break;
    }
}

PlanCount PlanCount::of(const std::vector<PlanItem>& items) {
    PlanCount c;
    for (const auto& i : items) c.add(i);
    return c;
}

std::string PlanCount::progressText() const { return shortText() + " done"; }

std::string PlanCount::shortText() const { return std::to_string(done) + " of " + std::to_string(total); }

double PlanCount::fraction() const {
    // A plan without steps has no fraction to divide, so it shows as not begun.
    if (total == 0) return 0;
    // Counts read from the hub are not checked against each other; 5 of 4 is capped at 1.0 here,
    // though `shortText` still says "5 of 4".
    return std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
}

// In whole numbers: the fraction times 100 in floating point gives 28% for 29 of 100.
std::string PlanCount::percentText() const {
    return std::to_string(platform::percentDone(done, total, platform::PercentRounding::down)) + "%";
}

PlanCount PlanCount::read(const Obj& o) {
    // Matched by position: done, total, ideas, problems. A missing count reads as 0.
    return PlanCount{o.lenient<std::int64_t>("done", 0), o.lenient<std::int64_t>("total", 0),
                     o.lenient<std::int64_t>("ideas", 0), o.lenient<std::int64_t>("problems", 0)};
}

PartProgress PartProgress::read(const Obj& o) {
    PartProgress p;
    p.id = o.required<std::string>("id");
    p.name = o.lenient<std::string>("name", p.id);
    // The counts sit beside the id in the same object, so `o` itself is passed on.
    p.count = PlanCount::read(o);
    return p;
}

ProjectProgress ProjectProgress::read(const Obj& o) {
    ProjectProgress p;
    p.project = o.required<std::string>("project");
    p.count = PlanCount::read(o);
    p.parts = o.lenientList<PartProgress>("parts");
    p.archived = o.lenient<std::int64_t>("archived", 0);
    p.next = o.lenient<std::string>("next");
    p.blocked = o.lenient<std::int64_t>("blocked", 0);
    p.blockedReason = o.lenient<std::string>("blockedReason");
    return p;
}

}  // namespace velto::kit
