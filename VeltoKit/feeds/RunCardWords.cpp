/*
 * Turns a run card and its parts into the words and buttons a screen shows. What the hub sent for
 * title and chips comes first, and the card's state and counts fill in when it sent none.
 */
#include "VeltoKit/feeds/RunCardWords.h"

namespace velto::kit::RunCardWords {

std::string title(const RunCard& card) { return card.card.title.empty() ? title(card.state) : card.card.title; }

std::vector<VeltoCard::Chip> chips(const RunCard& card) {
    // An empty list from the hub counts as none, unlike an empty list of actions.
    if (card.card.chips && !card.card.chips->empty()) return *card.card.chips;
    // A card with 3 updates and 2 waiting questions gives the state, "Updated 3×" and "2
    // questions"; a failure never gets the updates chip.
    std::vector<VeltoCard::Chip> out{{title(card.state), tone(card.state)}};
    if (card.updates > 1 && card.kind != RunCard::Kind::failure)
        out.push_back({"Updated " + std::to_string(card.updates) + "\u00D7", CardTone::info});
    const auto waiting = card.waitingAsks().size();
    if (waiting > 0)
        out.push_back({waiting == 1 ? std::string("1 question") : std::to_string(waiting) + " questions", CardTone::warn});
    return out;
}

std::vector<VeltoCard::Action> actions(const RunCard& card) {
    using Style = VeltoCard::Action::Style;
    std::vector<VeltoCard::Action> taken;
    if (card.card.actions) {
        taken = *card.card.actions;
    } else {
        taken = {{"open", "Open", Style::plain}, {"reply", "Reply", Style::primary}};
        if (card.canAcknowledge()) taken.push_back({"ack", "Acknowledge", Style::plain});
    }
    std::vector<VeltoCard::Action> out;
    // The hub's own actions pass through the same two tests, so a button that can't work on this
    // card is dropped whoever supplied it.
    for (auto& a : taken) {
        if (a.id == "reply" && !card.hasRun()) continue;
        if (a.id == "ack" && !card.canAcknowledge()) continue;
        out.push_back(std::move(a));
    }
    return out;
}

std::string failureLine(const RunCardFailure& failure) {
    if (failure.fixedAt) return "Working again.";
    // The count shows from the second failure on.
    if (failure.count < 2) return failure.error;
    return failure.error + " (" + std::to_string(failure.count) + " times)";
}

std::string replying(const std::string& routine) { return "Replying to " + routine; }

std::string askLine(const RunCardAsk& ask) {
    // An answered question without its answer text ends in "answered".
    if (ask.state == "answered") return ask.question + " \u2014 " + (ask.answer ? *ask.answer : std::string("answered"));
    if (ask.state == "withdrawn") return ask.question + " \u2014 no longer needed";
    if (ask.state == "expired") return ask.question + " \u2014 no answer in time";
    return ask.question;
}

}  // namespace velto::kit::RunCardWords
