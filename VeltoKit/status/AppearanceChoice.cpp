/*
 * Turns the saved word for light, dark or system into a choice and back, and gives its titles.
 * Reading compares against rawValue, so changing a word there makes settings saved with the old
 * one fall back to system.
 */
#include "VeltoKit/status/AppearanceChoice.h"

namespace velto::kit {

std::optional<AppearanceChoice> AppearanceChoice::fromRaw(std::string_view raw) {
    for (auto v : allCases)
        if (AppearanceChoice(v).rawValue() == raw) return AppearanceChoice(v);
    return std::nullopt;
}

// Nothing saved and an unknown word end alike: "Dark" with a capital matches no raw value and
// gives system.
AppearanceChoice AppearanceChoice::fromSaved(const std::optional<std::string>& saved) {
    return saved ? fromRaw(*saved).value_or(system) : system;
}

std::string_view AppearanceChoice::rawValue() const {
    switch (value_) {
    case system: return "system";
    case light: return "light";
    case dark: return "dark";
    }
    return "system";
}

std::string_view AppearanceChoice::title() const {
    switch (value_) {
    case system: return "Auto";
    case light: return "Light";
    case dark: return "Dark";
    }
    return "Auto";
}

std::string_view AppearanceChoice::phoneTitle() const {
    switch (value_) {
    case system: return "Match system";
    case light: return "Light";
    case dark: return "Dark";
    }
    return "Match system";
}

}  // namespace velto::kit
