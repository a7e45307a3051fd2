#pragma once
// The "Copied" moment of a copy button: on at once, off 1.5 s after each copy (the first wait's end
// turns it off even after a second copy). The waits live in the view's state, so they go with it.

#include <memory>
#include <string_view>
#include <vector>

#include "Platform/dispatch/Clock.h"
#include "Platform/ui/ViewState.h"

namespace velto::connect {

struct CopiedMark {
    static constexpr platform::Duration shownFor{1.5};

    static bool on(const ui::ViewState& state, std::string_view key = "copied");
    static void copied(const ui::ViewState& state, platform::Clock& clock, std::string_view key = "copied");
};

}  // namespace velto::connect
