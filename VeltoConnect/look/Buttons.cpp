#include "VeltoConnect/look/Buttons.h"

#include "VeltoConnect/look/ConnectTheme.h"
#include "VeltoConnect/look/CopiedMark.h"

namespace velto::connect {

using Look = ui::ButtonStyle::Look;

ui::Node MainButton::body() const {
    ui::Node label = wide ? ui::Text(title).frame(ui::Frame{.maxWidth = ui::infinity}) : ui::Text(title);
    return ui::Button(std::move(label), action)
        .style(ui::ButtonStyle::of(Look::glassProminent))
        .controlSize(ui::ControlSize::large)
        .accessibility(title);
}

ui::Node SmallButton::body(ui::ViewState& state) const {
    const bool onCard = state.environment().get(onGlassCard);
    Look look = onCard ? (prominent ? Look::borderedProminent : Look::bordered)
                       : (prominent ? Look::glassProminent : Look::glass);
    return ui::Button(title, action)
        .style(ui::ButtonStyle::of(look))
        .controlSize(ui::ControlSize::small)
        .keyboardShortcut(shortcut)
        .role(role)
        .accessibility(label.value_or(title));
}

ui::Node QuietButton::body() const {
    // The pointer's hover is the button's own state, so the face follows it without view state.
    auto face = [title = title](const ui::ButtonConfiguration& c) {
        return ui::Text(title)
            .font(ui::Font::callout)
            .colour(c.isHovered ? ui::Colour::primary : ui::Colour::secondary)
            .contentShape();
    };
    return ui::Button(title, action).style(ui::ButtonStyle::custom("quiet", face)).accessibility(label.value_or(title));
}

ui::Node OpeningButton::body(ui::ViewState& state) const {
    ui::Action press = [state, open = open] {
        const bool taken = open && open();
        if (taken) {
            if (state.get<bool>("failed").value_or(false)) state.set("failed", false);
        } else if (platform::Clock* clock = state.environment().get(viewClock)) {
            CopiedMark::copied(state, *clock, "failed", failureShownFor);
        } else {
            state.set("failed", true);
        }
    };
    ui::Node button = wide ? ui::view(MainButton{title, std::move(press)}) : ui::view(SmallButton{title, true, std::move(press)});
    if (!state.get<bool>("failed").value_or(false)) return button;
    return ui::VStack({std::move(button), ui::Text(failure)
                                              .font(ui::Font::callout)
                                              .colour(Ink::attention)
                                              .frame(ui::Frame{.maxWidth = ui::infinity, .alignment = ui::Align::leading})})
        .spacing(6)
        .alignment(ui::Align::leading);
}

}  // namespace velto::connect
