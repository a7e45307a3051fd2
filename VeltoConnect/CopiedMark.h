#pragma once
// What a copy button shares: it puts plain text on the general pasteboard, reads "Copied", and goes back
// to its title 1.5 s later. Every press starts its own wait; the first to end turns the button back.

#include <string_view>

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
    static constexpr platform::Duration wait{1.5};

    static bool shown(const ui::ViewState& state);
    // Copies the text and sets the mark, with its wait.
    static void copy(const ui::ViewState& state, std::string_view text);
    static platform::Clipboard& board(const ui::ViewState& state);
};

}  // namespace velto::connect
