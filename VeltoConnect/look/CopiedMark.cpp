/*
 * Keeps a copy button's mark as a flag in the view's state, with the timers that clear it stored
 * beside it. A copy writes the text to the board first, then raises the flag; drawing code reads
 * the flag back for its label and for the inside-only words.
 */
#include "VeltoConnect/look/CopiedMark.h"

#include <string>

namespace velto::connect {

namespace {

using Waits = std::shared_ptr<std::vector<platform::TimerHandle>>;

}  // namespace

bool CopiedMark::on(const ui::ViewState& state, std::string_view key) { return state.get<bool>(key).value_or(false); }

void CopiedMark::copied(const ui::ViewState& state, platform::Clock& clock, std::string_view key, platform::Duration shown) {
    // Each mark has its own list of waits: the key "copied" keeps its list under "copied.waits".
    const std::string waitsKey = std::string(key) + ".waits";
    Waits waits = state.get<Waits>(waitsKey).value_or(nullptr);
    if (!waits) {
        waits = std::make_shared<std::vector<platform::TimerHandle>>();
        state.set(waitsKey, waits);
    }
    state.set(key, true);
    // Held weakly in the callback: a strong pointer there would itself keep the list alive, and
    // the check for a vanished view could never fail.
    std::weak_ptr<std::vector<platform::TimerHandle>> alive = waits;
    // An owned copy, because the text behind the string view may be gone when the wait ends.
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

std::optional<ui::Node> CopiedMark::insideOnly(const ui::ViewState& state, const platform::Clipboard& board, std::string_view key) {
    // The words need both a fresh copy and a board that stays inside the process.
    if (!on(state, key) || board.reachesDesktop()) return std::nullopt;
    return ui::Text(std::string(insideOnlyWords))
        .font(ui::Font::caption)
        .colour(ui::Colour::secondary)
        .frame(ui::Frame{.maxWidth = ui::infinity, .alignment = ui::Align::leading});
}

void CopiedMark::copy(const ui::ViewState& state, std::string_view text) {
    board(state).setText(text);
    if (platform::Clock* clock = state.environment().get(viewClock)) copied(state, *clock);
    else state.set("copied", true);
}

}  // namespace velto::connect
