#pragma once
// A run card as a screen shows it: its title, chips, action buttons, and one-line texts for a failure
// streak, a pending reply to a run and a question a run asked. The per-state word and tone are with the
// card (foundation/RunCard.h).

#include <string>
#include <vector>

#include "VeltoKit/foundation/RunCard.h"
#include "VeltoKit/foundation/VeltoCard.h"

namespace velto::kit::RunCardWords {

// The card's own title, else its state's word.
std::string title(const RunCard& card);
// The hub's chips when it sent any; else the state, "Updated N×" and the waiting questions.
std::vector<VeltoCard::Chip> chips(const RunCard& card);
// The hub's actions (even none) or Open, Reply, Acknowledge; Reply only with a run, Acknowledge only for
// an open, unacknowledged failure.
std::vector<VeltoCard::Action> actions(const RunCard& card);
std::string failureLine(const RunCardFailure& failure);
// The words of a chat's pending reply to the run of `routine`.
std::string replying(const std::string& routine);
// A reply record (the chat engine's `RunReply`): its routine's words.
template <class Reply>
    requires requires(const Reply& r) { { r.routine } -> std::convertible_to<const std::string&>; }
std::string replying(const Reply& reply) {
    return replying(reply.routine);
}
std::string askLine(const RunCardAsk& ask);

}  // namespace velto::kit::RunCardWords
