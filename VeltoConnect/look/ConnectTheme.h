#pragma once
// The application's look: the colours of the tones, the menu-row button style, the symbol
// badge, the glass-card flag and the tall-panel test switch.

#include <string>

#include "Platform/foundation/Environment.h"
#include "Platform/ui/Node.h"
#include "VeltoConnect/connect/Tone.h"

namespace velto::connect {

// The shared colours.
namespace Ink {
inline constexpr ui::Colour text = ui::Colour::primary;
inline constexpr ui::Colour quiet = ui::Colour::secondary;
inline constexpr ui::Colour dim = ui::Colour::tertiary;
inline constexpr ui::Colour good = ui::Colour::green;
inline constexpr ui::Colour live = ui::Colour::blue;
inline constexpr ui::Colour attention = ui::Colour::orange;
inline constexpr ui::Colour bad = ui::Colour::red;
}  // namespace Ink

// One tone, one colour; `faint` is the system gray.
ui::Colour toneColour(Tone tone);

// Set for the content drawn on a tinted glass card; small buttons there are bordered.
inline const ui::EnvKey<bool> onGlassCard{"onGlassCard", false};

// The face of a menu-row button, for one state of the button.
struct MenuRowFace {
    static constexpr std::string_view viewName = "MenuRowFace";

    ui::Node label;
    bool isPressed = false;
    bool hovering = false;
    bool enabled = true;

    ui::Node body() const;
};

// A button drawn as one row of a menu.
struct MenuRowStyle {
    static ui::ButtonStyle style();
};

// A round badge with a symbol in it.
struct SymbolCircle {
    static constexpr std::string_view viewName = "SymbolCircle";

    std::string symbol;
    Tone tone = Tone::faint;
    bool on = false;
    float size = 26;

    ui::Node body() const;
};

// VELTO_TEST_TALL=1 on the test desktop: the panel's scroll caps are lifted.
bool tallPanel();
bool tallPanelIn(const platform::Environment& env);

}  // namespace velto::connect
