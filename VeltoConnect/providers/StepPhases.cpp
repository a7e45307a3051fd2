/*
 * Looks phases up by bot id, with an unknown id reading as no phase, and passes edits through the
 * model's `assign` and `changed`.
 */
#include "VeltoConnect/providers/StepPhases.h"

namespace velto::connect {

std::optional<StepPhase> StepPhases::phase(const std::string& bot) const {
    auto it = phases_.find(bot);
    if (it == phases_.end()) return std::nullopt;
    return it->second;
}

bool StepPhases::is(const std::string& bot, StepPhase::Kind kind) const {
    auto p = phase(bot);
    return p && p->is(kind);
}

void StepPhases::set(const std::string& bot, StepPhase phase) {
    auto next = phases_;
    next.insert_or_assign(bot, phase);
    assign(phases_, std::move(next));
}

void StepPhases::remove(const std::string& bot) {
    // `erase` returns how many entries went, so removing an unknown bot announces nothing.
    if (phases_.erase(bot)) changed();
}

}  // namespace velto::connect
