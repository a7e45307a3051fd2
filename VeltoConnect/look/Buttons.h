#pragma once
// The application's three button looks: the main wide button of a page, the small button, and the quiet
// plain button that lights up under the pointer.

#include <optional>
#include <string>

#include "Platform/dispatch/Clock.h"
#include "Platform/ui/Node.h"
#include "Platform/ui/ViewState.h"

namespace velto::connect {

struct MainButton {
    static constexpr std::string_view viewName = "MainButton";
    std::string title;
    ui::Action action;
    // Across the whole width, or only as wide as its title (in a row of buttons).
    bool wide = true;
    ui::Node body() const;
};

// Bordered on a glass card, glass elsewhere.
struct SmallButton {
    static constexpr std::string_view viewName = "SmallButton";
    std::string title;
    bool prominent = false;
    ui::Action action;
    // What it is called when spoken; the title when none.
    std::optional<std::string> label = std::nullopt;
    ui::KeyShortcut shortcut = ui::KeyShortcut::none;
    ui::ButtonRole role = ui::ButtonRole::none;
    ui::Node body(ui::ViewState& state) const;
};

struct QuietButton {
    static constexpr std::string_view viewName = "QuietButton";
    std::string title;
    ui::Action action;
    // What it is called when spoken; the title when none.
    std::optional<std::string> label = std::nullopt;
    ui::Node body() const;
};

// A button that hands something to the desktop to open (an address, a folder) and, when nothing could
// open it, says so under itself until pressed again.
struct OpeningButton {
    static constexpr std::string_view viewName = "OpeningButton";
    std::string title;
    // True when something took it.
    std::function<bool()> open;
    // What is said when nothing could.
    std::string failure;
    // A wide main button, or a small prominent one.
    bool wide = true;
    // How long the failure stays, on the view's clock (for good without one), unless a press works first.
    static constexpr platform::Duration failureShownFor{10};
    ui::Node body(ui::ViewState& state) const;
};

}  // namespace velto::connect
