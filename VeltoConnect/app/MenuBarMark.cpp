/*
 * Derives the mark and its fallback words from health, and keeps them with the percentage as the
 * state to compare the next update against.
 */
#include "VeltoConnect/app/MenuBarMark.h"

namespace velto::connect {

Mark markOf(Health health) {
    switch (health) {
        case Health::online: return Mark::filled;
        case Health::connecting:
        case Health::notChecked: return Mark::outline;
        case Health::waiting:
        case Health::removed:
        case Health::notRunning:
        case Health::notSetUp: return Mark::warning;
    }
    return Mark::outline;
}

void MenuBarMark::update(Health health, std::optional<std::string> percent) {
    const Mark mark = markOf(health);
    std::optional<std::string> words;
    // With a percentage of "82%", a waiting health leaves the words empty; losing it later fills
    // them, which counts as a change.
    if (mark == Mark::warning && !percent) words = healthStatus(health, false).word;
    // One announcement for what one look changed.
    if (mark == mark_ && percent == percent_ && words == words_) return;
    mark_ = mark;
    percent_ = std::move(percent);
    words_ = std::move(words);
    changed();
}

}  // namespace velto::connect
