#pragma once
// The "Copied" moment of a copy button: on at once, off 1.5 s after each copy (the first wait's end
// turns it off even after a second copy). The waits live in the view's state, so they go with it.

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "Platform/dispatch/Clock.h"
#include "Platform/ui/Environment.h"
#include "Platform/ui/Node.h"
#include "Platform/ui/ViewState.h"
#include "Platform/workspace/Clipboard.h"

namespace velto::connect {

// The clock of the views' waits and the board they copy to; the window (or a test) sets both. Without a
// board the general pasteboard is used; without a clock the mark stays until the view is made anew.
inline const ui::EnvKey<platform::Clock*> viewClock{"viewClock", nullptr};
inline const ui::EnvKey<platform::Clipboard*> viewBoard{"viewBoard", nullptr};

// Said after a copy where no clipboard program hands the text to the desktop.
inline constexpr std::string_view insideOnlyWords =
    "Copied inside Velto Connect only: without xclip or wl-copy, other programs can't paste it.";

struct CopiedMark {
    static constexpr platform::Duration shownFor{1.5};

    static bool on(const ui::ViewState& state, std::string_view key = "copied");
    static void copied(const ui::ViewState& state, platform::Clock& clock, std::string_view key = "copied",
                       platform::Duration shown = shownFor);

    // Puts the text on the view's board and sets the mark, on the view's clock.
    static void copy(const ui::ViewState& state, std::string_view text);
    static platform::Clipboard& board(const ui::ViewState& state);
    // For under a copy button: the inside-only words while the mark is on and `board` keeps its texts
    // to this process; none otherwise.
    static std::optional<ui::Node> insideOnly(const ui::ViewState& state, const platform::Clipboard& board,
                                              std::string_view key = "copied");
};

}  // namespace velto::connect
