/*
 * Builds the application's buttons and follows whether opening something worked. `Opening::press`
 * wraps an open that answers later into a button's action; the answer goes into the view state,
 * where `Opening::failed` finds it when the body is built again. `OpeningButton` joins the two and
 * puts the failure's words under its button.
 */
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
    // On a glass card the bordered looks replace the glass ones; `prominent` picks the stronger of
    // either pair.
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

ui::Action Opening::press(const ui::ViewState& state, Open open) {
    return [state, open = std::move(open)] {
        // The answer may come after the view has left its window, with the state it would set.
        auto alive = state.get<std::shared_ptr<bool>>("opening").value_or(nullptr);
        // Made on the first press and kept in the view state, so later presses share it.
        if (!alive) {
            alive = std::make_shared<bool>(true);
            state.set("opening", alive);
        }
        auto told = [state, held = std::weak_ptr<bool>(alive)](bool taken) {
            // The answer holds the mark only weakly; once the mark is gone, the answer is dropped
            // and no state is set.
            if (!held.lock()) return;
            if (taken) {
                // Writes only when there is a failure to clear, so an ordinary success leaves the
                // state alone.
                if (failed(state)) state.set("failed", false);
            } else if (platform::Clock* clock = state.environment().get(viewClock)) {
                CopiedMark::copied(state, *clock, "failed", failureShownFor);
            } else {
                // Without a clock nothing times the failure, so it stays until a later open
                // succeeds.
                state.set("failed", true);
            }
        };
        // With nothing to call, the press counts as a failed open at once.
        if (open) open(std::move(told));
        else told(false);
    };
}

bool Opening::failed(const ui::ViewState& state) { return state.get<bool>("failed").value_or(false); }

ui::Node Opening::failure(const std::string& text) {
    return ui::Text(text).font(ui::Font::callout).colour(Ink::attention).frame(ui::Frame{.maxWidth = ui::infinity, .alignment = ui::Align::leading});
}

ui::Node OpeningButton::body(ui::ViewState& state) const {
    ui::Action press = Opening::press(state, open);
    ui::Node button = wide ? ui::view(MainButton{title, std::move(press)}) : ui::view(SmallButton{title, true, std::move(press)});
    if (!Opening::failed(state)) return button;
    return ui::VStack({std::move(button), Opening::failure(failure)}).spacing(6).alignment(ui::Align::leading);
}

}  // namespace velto::connect
