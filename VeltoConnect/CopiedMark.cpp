/*
 * Puts text on a clipboard and raises a "copied" flag that a timer lowers again. The struct holds
 * no data of its own: flag, pending timers, clock and board are reached through the ViewState
 * passed in.
 */
#include "VeltoConnect/CopiedMark.h"

#include <memory>
#include <vector>

namespace velto::connect {

namespace {

// The pending waits live in the view's own state, so they end with it.
using Waits = std::vector<std::shared_ptr<platform::TimerHandle>>;

}  // namespace

bool CopiedMark::shown(const ui::ViewState& state) { return state.get<bool>("copied").value_or(false); }

platform::Clipboard& CopiedMark::board(const ui::ViewState& state) {
    platform::Clipboard* b = state.environment().get(viewBoard);
    return b ? *b : platform::Clipboard::general();
}

void CopiedMark::copy(const ui::ViewState& state, std::string_view text) {
    board(state).setText(text);
    state.set("copied", true);
    platform::Clock* clock = state.environment().get(viewClock);
    if (!clock) return;
    Waits waits = state.get<Waits>("waits").value_or(Waits{});
    // The callback keeps its own ViewState, because it runs after copy() has returned and the
    // caller's reference may be gone.
    waits.push_back(std::make_shared<platform::TimerHandle>(clock->after(wait, [state] { state.set("copied", false); })));
    state.set("waits", std::move(waits));
}

}  // namespace velto::connect
