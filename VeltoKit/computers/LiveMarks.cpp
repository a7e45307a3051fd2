/*
 * Works out how a bot's live state is marked in the chosen style. state() reduces a status word to
 * working, asking or quiet; halo() and pill() take that result together with the style, and each
 * gives nothing when the style uses the other mark. phoneSummary() describes the styles in words.
 */
#include "VeltoKit/computers/LiveMarks.h"

#include "VeltoKit/foundation/TimeShown.h"

namespace velto::kit {

LiveMarks::State LiveMarks::state(StatusWord word) {
    if (word == StatusWord::working) return State::working;
    if (word == StatusWord::needsYou) return State::asking;
    return State::quiet;
}

LiveMarks::Halo LiveMarks::halo(LiveStyle style, State state) {
    // A quiet bot has no halo in any style.
    if (state == State::quiet) return Halo::none;
    switch (style.value()) {
    case LiveStyle::quiet: return Halo::none;
    case LiveStyle::glow: return Halo::glow;
    // Rings tell working from asking; the glow is the same for both.
    case LiveStyle::rings: return state == State::working ? Halo::workingRing : Halo::askingRing;
    case LiveStyle::pill: return Halo::none;
    }
    return Halo::none;
}

std::optional<std::string> LiveMarks::pill(LiveStyle style, State state, std::optional<double> seconds) {
    if (style.value() != LiveStyle::pill) return std::nullopt;
    switch (state) {
    case State::asking: return "Asking";
    case State::quiet: return std::nullopt;
    // The time is added only when it is known, and only to working.
    case State::working: return seconds ? "Working · " + shortWorkTime(*seconds) : std::string("Working");
    }
    return std::nullopt;
}

std::string LiveMarks::phoneSummary(LiveStyle style) {
    switch (style.value()) {
    case LiveStyle::quiet: return "Just the status word, and a small dot on a bot that is asking";
    case LiveStyle::glow: return "A gentle light behind a bot that is working or asking";
    case LiveStyle::rings: return "A ring turns around a working bot, and a dashed one around a bot that is asking";
    case LiveStyle::pill: return "A small pill that says Working or Asking, and for how long when that is known";
    }
    return "";
}

}  // namespace velto::kit
