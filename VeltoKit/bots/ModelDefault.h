#pragma once
// The rule that turns a picked model into the value a bot's default is stored as: the empty text stands
// for the control's default choice. Pure; any thread.

#include <optional>
#include <string>
#include <string_view>

#include "VeltoKit/foundation/Bot.h"

namespace velto::kit {

struct ModelDefault {
    // Blanks trimmed, the text begins with the word "default" in any case ("Default (recommended)"), not
    // "defaults" or "by default".
    static bool isDefaultEntry(std::string_view label);
    // The empty text for the default-looking choice, or for the usual value of a control that has one;
    // else the pick unchanged.
    static std::string valueToSave(const std::string& picked, const BotControl& control);
    static std::string row(const std::string& value, const BotControl& control) { return valueToSave(value, control); }
    // Whether the choice is the saved one; never without a saved value.
    static bool isSaved(const std::optional<std::string>& saved, const std::string& picked, const BotControl& control);
};

}  // namespace velto::kit
