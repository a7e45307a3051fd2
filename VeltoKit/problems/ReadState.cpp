/*
 * Picks the state a screen shows from whether it has data and what went wrong. Stale, reconnecting
 * and error states carry their problem with them.
 */
#include "VeltoKit/problems/ReadState.h"

#include <algorithm>

namespace velto::kit {

ReadState ReadState::make(bool hasData, std::optional<ReadProblem> problem) {
    if (!problem) return hasData ? ready() : loading();
    if (hasData) return stale(std::move(*problem));
    return problem->passes ? reconnecting(std::move(*problem)) : error(std::move(*problem));
}

std::optional<double> ReadState::pillWait(platform::Date now) const {
    if (kind_ != Kind::stale && kind_ != Kind::reconnecting) return std::nullopt;
    // With a delay of 2, a problem 0.5 old leaves 1.5 to wait, and one 5 old gives 0 instead of
    // -3.
    return std::max(0.0, pillDelay.count() - (now - problem_->since).count());
}

ReadState ReadState::saying(std::string heading) const {
    if (kind_ != Kind::reconnecting || !problem_->hubSaid) return *this;
    ReadProblem p = *problem_;
    p.title = std::move(heading);
    p.detail = *problem_->hubSaid;
    p.passes = false;
    p.canRetry = true;
    return error(std::move(p));
}

}  // namespace velto::kit
