#pragma once
// The "Copied" moment of a copy button: on at once, off 1.5 s after each copy (the first wait's end
// turns it off even after a second copy). The waits live in the view's state, so they go with it.

#include <memory>
#include <string_view>
#include <vector>

#include "Platform/dispatch/Clock.h"
#include "Platform/ui/Environment.h"
#include "Platform/ui/ViewState.h"
#include "Platform/workspace/Clipboard.h"

namespace velto::connect {

// The clock of the views' waits and the board they copy to; the window (or a test) sets both. Without a
// board the general pasteboard is used; without a clock the mark stays until the view is made anew.
inline const ui::EnvKey<platform::Clock*> viewClock{"viewClock", nullptr};
inline const ui::EnvKey<platform::Clipboard*> viewBoard{"viewBoard", nullptr};

struct CopiedMark {
    static constexpr platform::Duration shownFor{1.5};

    static bool on(const ui::ViewState& state, std::string_view key = "copied");
    static void copied(const ui::ViewState& state, platform::Clock& clock, std::string_view key = "copied",
                       platform::Duration shown = shownFor);

    // Puts the text on the view's board and sets the mark, on the view's clock.
    static void copy(const ui::ViewState& state, std::string_view text);
    static platform::Clipboard& board(const ui::ViewState& state);
};

}  // namespace velto::connect
