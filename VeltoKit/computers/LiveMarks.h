#pragma once
// The marks that show a bot's live state in the user's chosen style: a halo, a pill, and the sentence
// that tells the phone's settings what each style does.

#include <optional>
#include <string>

#include "VeltoKit/foundation/StatusWord.h"
#include "VeltoKit/look/Appearance.h"

namespace velto::kit {

struct LiveMarks {
    enum class State { working, asking, quiet };
    enum class Halo { none, glow, workingRing, askingRing };

    // Working and asking are live; every other word is quiet.
    static State state(StatusWord word);
    static Halo halo(LiveStyle style, State state);
    // Only in the pill style: "Asking", "Working", or "Working · 1h 2m" with the seconds.
    static std::optional<std::string> pill(LiveStyle style, State state, std::optional<double> seconds);
    static std::string phoneSummary(LiveStyle style);
};

}  // namespace velto::kit
