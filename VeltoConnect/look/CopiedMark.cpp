#include "VeltoConnect/look/CopiedMark.h"

#include <string>

namespace velto::connect {

namespace {

using Waits = std::shared_ptr<std::vector<platform::TimerHandle>>;

}  // namespace

bool CopiedMark::on(const ui::ViewState& state, std::string_view key) { return state.get<bool>(key).value_or(false); }

void CopiedMark::copied(const ui::ViewState& state, platform::Clock& clock, std::string_view key, platform::Duration shown) {
    const std::string waitsKey = std::string(key) + ".waits";
    Waits waits = state.get<Waits>(waitsKey).value_or(nullptr);
    if (!waits) {
        waits = std::make_shared<std::vector<platform::TimerHandle>>();
        state.set(waitsKey, waits);
    }
    state.set(key, true);
    std::weak_ptr<std::vector<platform::TimerHandle>> alive = waits;
    const std::string flag(key);
    // The wait goes with the view's state: a view that left the window has no state to set.
    waits->push_back(clock.after(shown, [state, alive, flag] {
        if (alive.lock()) state.set(flag, false);
    }));
}

platform::Clipboard& CopiedMark::board(const ui::ViewState& state) {
    platform::Clipboard* b = state.environment().get(viewBoard);
    return b ? *b : platform::Clipboard::general();
}

void CopiedMark::copy(const ui::ViewState& state, std::string_view text) {
    board(state).setText(text);
    if (platform::Clock* clock = state.environment().get(viewClock)) copied(state, *clock);
    else state.set("copied", true);
}

}  // namespace velto::connect
