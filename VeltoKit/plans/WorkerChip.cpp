/*
 * Chooses at most one chip for a plan item by testing the cases in order of rank: the dropped and
 * done states first, then a question to the user, then the worker's own state, and the caller's
 * busy flag last.
 */
#include "VeltoKit/plans/WorkerChip.h"

namespace velto::kit {

std::string_view word(WorkerChip chip) {
    switch (chip) {
    case WorkerChip::working: return "Working";
    case WorkerChip::asks: return "Asks";
    case WorkerChip::stale: return "Stale";
    case WorkerChip::done: return "Done";
    }
    return "Working";
}

std::optional<WorkerChip> workerChip(const PlanItem& item, bool asking, bool busy) {
    const auto state = item.state.kind();
    if (state == PlanState::Case::dropped) return std::nullopt;
    if (state == PlanState::Case::done) {
        // Done by someone else is worth a mark; the user's own work isn't.
        if (item.owner && !item.owner->empty() && *item.owner != "you") return WorkerChip::done;
        return std::nullopt;
    }
    if (asking) return WorkerChip::asks;
    if (state == PlanState::Case::working && item.worker) {
        switch (item.worker->state.kind()) {
        case WorkerState::Case::stale: return WorkerChip::stale;
        case WorkerState::Case::live: return WorkerChip::working;
        // An unknown worker ends the choice here, so busy can't turn it into "Working"; busy
        // counts only when the item isn't working or has no worker.
        case WorkerState::Case::unknown: return std::nullopt;
        }
    }
    if (busy) return WorkerChip::working;
    return std::nullopt;
}

}  // namespace velto::kit
