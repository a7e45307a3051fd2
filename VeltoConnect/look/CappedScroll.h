#pragma once
// A vertical scroll area exactly as tall as its content, up to a cap, scrolling beyond it.

#include <functional>

#include "Platform/ui/Node.h"
#include "Platform/ui/ViewState.h"

namespace velto::connect {

// Keeps a scroll area's scroll bars out of the accessibility tree. The view layer gives scroll
// bars no accessibility elements at all, so here it marks the place and does nothing more.
struct QuietScroller {
    ui::Node body() const;
};

struct CappedScroll {
    static constexpr std::string_view viewName = "CappedScroll";
    // The height before the content was first measured.
    static constexpr float firstHeight = 40;

    float cap = 420;
    std::function<ui::Node()> content;

    // The area's height now: the smaller of the cap and the content's last measured height.
    float height(const ui::ViewState& state) const;
    ui::Node body(ui::ViewState& state) const;
};

}  // namespace velto::connect
