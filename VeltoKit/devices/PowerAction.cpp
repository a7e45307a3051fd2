/*
 * Supplies the words for each power action, narrows the list of actions offered and reads an
 * action from JSON. The wording functions are switches over the enum; the returns after them serve
 * only a value outside it.
 */
#include "VeltoKit/devices/PowerAction.h"

#include "Platform/foundation/Json.h"

namespace velto::kit {

std::string_view title(PowerAction a) {
    switch (a) {
    case PowerAction::sleep: return "Sleep";
    case PowerAction::restartMac: return "Restart";
    case PowerAction::shutDown: return "Shut down";
    }
    return "Sleep";
}

std::string_view yes(PowerAction a) {
    switch (a) {
    case PowerAction::sleep: return "Sleep";
    case PowerAction::restartMac: return "Restart";
    case PowerAction::shutDown: return "Shut Down";
    }
    return "Sleep";
}

std::string_view working(PowerAction a) {
    switch (a) {
    case PowerAction::sleep: return "Going to sleep\u2026";
    case PowerAction::restartMac: return "Restarting\u2026";
    case PowerAction::shutDown: return "Shutting down\u2026";
    }
    return "Going to sleep\u2026";
}

std::string_view warning(PowerAction a) {
    switch (a) {
    case PowerAction::sleep:
        return "Everything on it pauses and its buttons turn off. You can't wake it from here.";
    case PowerAction::restartMac:
        return "Everything on it stops and unsaved work is lost. It logs back in by itself and its jobs start again.";
    case PowerAction::shutDown:
        return "It can't be turned back on from here. Someone has to press its power button.";
    }
    return "";
}

// Built on title(), not yes(), so shutDown with the name "Studio" reads "Shut down Studio?" with a
// small d, though the button says "Shut Down".
std::string question(PowerAction a, std::string_view name) {
    std::string out(title(a));
    out += ' ';
    out += name;
    out += '?';
    return out;
}

// Filters and adds nothing: with showRestart false, a list without sleep comes back empty.
std::vector<PowerAction> shown(const std::vector<PowerAction>& actions, bool showRestart) {
    if (showRestart) return actions;
    std::vector<PowerAction> out;
    for (PowerAction a : actions)
        if (a == PowerAction::sleep) out.push_back(a);
    return out;
}

}  // namespace velto::kit

namespace velto::platform::json {

kit::PowerAction Decode<kit::PowerAction>::read(const Val& v) {
    if (auto a = kit::powerActionFromRaw(v.stringView())) return *a;
    // No return follows, so this relies on fail() not coming back; the message carries the
    // rejected text.
    v.fail(DecodeError::Kind::corrupted, "Not a power action: " + std::string(v.stringView()));
}

}  // namespace velto::platform::json
