/*
 * Turns tones and button states into concrete colours and shapes, and answers one test switch. The
 * menu-row style builds a fresh face from the button's current configuration, so pressing,
 * hovering and disabling need no state of their own here.
 */
#include "VeltoConnect/look/ConnectTheme.h"

#include "VeltoConnect/connect/ConnectDesktop.h"

namespace velto::connect {

ui::Colour toneColour(Tone tone) {
    switch (tone) {
        case Tone::good: return Ink::good;
        case Tone::live: return Ink::live;
        case Tone::attention: return Ink::attention;
        case Tone::bad: return Ink::bad;
        case Tone::faint: return ui::Colour::gray;
    }
    // Reached only by a value outside the enumerators, which is drawn gray like the faint tone.
    return ui::Colour::gray;
}

// The hover fill also needs the row enabled: a disabled row under the pointer keeps a clear
// background.
ui::Node MenuRowFace::body() const {
    return ui::Group(label)
        .font(ui::Font::body)
        .colour(enabled ? ui::Colour::primary : ui::Colour::tertiary)
        .frame(ui::Frame{.maxWidth = ui::infinity, .minHeight = 22, .alignment = ui::Align::leading})
        .padding(ui::edges::horizontal, 8)
        .background(ui::RoundedRectangle(6).fill(hovering && enabled ? ui::Colour::quaternaryFill : ui::Colour::clear))
        .opacity(isPressed ? 0.7f : 1)
        .contentShape();
}

ui::ButtonStyle MenuRowStyle::style() {
    return ui::ButtonStyle::custom("menuRow", [](const ui::ButtonConfiguration& c) {
        return MenuRowFace{c.label, c.isPressed, c.isHovered, c.isEnabled}.body();
    });
}

ui::Node SymbolCircle::body() const {
    // A faint badge looks the same on or off, since both take the neutral fill and symbol colour.
    bool coloured = on && tone != Tone::faint;
    return ui::Symbol(symbol)
        .font(ui::Font::system(size * 0.46f, ui::Weight::semibold))
        .colour(coloured ? ui::Colour::white : ui::Colour::primary.opacity(0.75f))
        .frame(size, size)
        .background(ui::Circle().fill(coloured ? toneColour(tone) : ui::Colour::quaternaryFill))
        .accessibilityHidden();
}

bool tallPanelIn(const platform::Environment& env) {
    return ConnectDesktop::testDesktopIn(env) && switchOn(env, "VELTO_TEST_TALL");
}

bool tallPanel() {
    // Worked out on the first call and kept, so later changes to the environment have no effect.
    static const bool on = tallPanelIn(platform::processEnvironment());
    return on;
}

}  // namespace velto::connect
