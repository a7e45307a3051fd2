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

// Handing something to the desktop to open (an address, a folder) from a view, and the words when
// nothing could open it: on from the answer for a while, on the view's clock (for good without one),
// unless a press works first.
struct Opening {
    // Starts the opening and tells, now or later on the main loop, whether something took it.
    using Open = std::function<void(std::function<void(bool opened)> told)>;
    static constexpr platform::Duration failureShownFor{10};

    static ui::Action press(const ui::ViewState& state, Open open);
    static bool failed(const ui::ViewState& state);
    // The words under what didn't open.
    static ui::Node failure(const std::string& text);
};

// A button that opens something and, when nothing could open it, says so under itself.
struct OpeningButton {
    static constexpr std::string_view viewName = "OpeningButton";
    std::string title;
    Opening::Open open;
    // What is said when nothing could.
    std::string failure;
    // A wide main button, or a small prominent one.
    bool wide = true;
    ui::Node body(ui::ViewState& state) const;
};

}  // namespace velto::connect
