/*
 * Draws content in a scroll area whose height follows the content up to a cap. Each layout reports
 * a measured height, which goes into the view's state and is read back for the frame.
 */
#include "VeltoConnect/look/CappedScroll.h"

#include <algorithm>

namespace velto::connect {

ui::Node QuietScroller::body() const { return ui::Empty().accessibilityHidden(); }

float CappedScroll::height(const ui::ViewState& state) const {
    // With the default cap of 420, a measured 100 gives 100 and a measured 600 gives 420.
    return std::min(cap, state.get<float>("height").value_or(firstHeight));
}

ui::Node CappedScroll::body(ui::ViewState& state) const {
    ui::Node inside = (content ? content() : ui::Empty())
                          .frame(ui::Frame{.maxWidth = ui::infinity, .alignment = ui::Align::leading})
                          .background(QuietScroller{}.body());
    return ui::Scroll(std::move(inside))
        .showsIndicators(true)
        .bounceBasedOnSize()
        .onContentHeight([state](float measured) {
            // Written only when the measurement differs, so a settled height causes no further
            // state change.
            if (state.get<float>("height") != measured) state.set("height", measured);
        })
        .frame(ui::Frame{.height = height(state)});
}

}  // namespace velto::connect
