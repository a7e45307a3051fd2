/*
 * Decides how a project screen divides its width with the chat panel, whether that panel starts
 * open, and which chat or image is shown. Nothing here keeps state between calls; answers come
 * from the arguments, the constants and the setting's own value. A saved width goes from width()
 * through fits() to clamp(), which takes its ceiling from maxPanel().
 */
#include "VeltoKit/projects/ProjectChatPanel.h"

#include <algorithm>
#include <cmath>

namespace velto::kit {

std::optional<ProjectChatPanelSetting> ProjectChatPanelSetting::fromRaw(std::string_view text) {
    for (auto v : allCases)
        if (ProjectChatPanelSetting(v).rawValue() == text) return ProjectChatPanelSetting(v);
    return std::nullopt;
}

ProjectChatPanelSetting ProjectChatPanelSetting::stored(const std::optional<std::string>& text) {
    if (!text) return standard;
    // The older words are mapped before fromRaw(), which doesn't know them and would turn an
    // explicit choice into the standard one.
    if (*text == "true") return open;
    if (*text == "false") return closed;
    return fromRaw(*text).value_or(standard);
}

std::string_view ProjectChatPanelSetting::rawValue() const {
    switch (value_) {
    case open: return "open";
    case closed: return "closed";
    case remember: return "remember";
    }
    return "remember";
}

std::string_view ProjectChatPanelSetting::title() const {
    switch (value_) {
    case open: return "Open";
    case closed: return "Closed";
    case remember: return "Remember";
    }
    return "Remember";
}

bool ProjectChatPanelSetting::opensShown(bool remembered) const {
    if (value_ == open) return true;
    if (value_ == closed) return false;
    return remembered;
}

bool ProjectChatPanelLayout::fits(double total) { return total >= minPanel + minMain; }

double ProjectChatPanelLayout::maxPanel(double total) {
    // Up to a total of 1200 the main area's minimum sets the ceiling, above it the 60 percent
    // share: 1000 gives 520, 1500 gives 900. The outer max keeps the ceiling from falling under
    // minPanel when the total is too small for both.
    return std::max(std::min(0.6 * total, total - minMain), minPanel);
}

double ProjectChatPanelLayout::defaultWidth(double total) { return clamp(0, total); }

double ProjectChatPanelLayout::clamp(double wanted, double total) {
    // Without a usable total there is nothing to share; the narrowest panel is the one safe answer.
    if (!std::isfinite(total) || total <= 0) return minPanel;
    // A wanted width of 0 or less counts as no choice and becomes a third: 1200 gives 400, while
    // 900 gives 300, which the next line raises to 320.
    double w = wanted > 0 ? wanted : total / 3;
    w = std::max(w, minPanel);
    return std::min(w, maxPanel(total));
}

std::optional<double> ProjectChatPanelLayout::width(double saved, double total) {
    if (!fits(total)) return std::nullopt;
    return clamp(saved, total);
}

std::vector<Chat> ProjectChatPick::menu(const std::vector<Chat>& chats, const std::string& project) {
    std::vector<Chat> out;
    for (const auto& c : chats)
        if (c.project && *c.project == project) out.push_back(c);
    // Stable, so chats with equal times keep their list order and the first entry is the one
    // chat() falls back to.
    std::stable_sort(out.begin(), out.end(), [](const Chat& a, const Chat& b) { return a.updatedAt > b.updatedAt; });
    return out;
}

std::optional<std::string> ProjectChatPick::chat(const std::vector<Chat>& chats, const std::string& project,
                                                 const std::optional<std::string>& picked) {
    const Chat* newest = nullptr;
    for (const auto& c : chats) {
        if (!c.project || *c.project != project) continue;
        if (picked && c.id == *picked) return picked;
        // Strictly newer, so the earlier of two equal chats stays.
        if (!newest || c.updatedAt > newest->updatedAt) newest = &c;
    }
    if (!newest) return std::nullopt;
    return newest->id;
}

std::optional<std::string> ProjectImageStep::neighbor(const std::string& id, const std::vector<std::string>& ids,
                                                      long offset) {
    auto it = std::find(ids.begin(), ids.end(), id);
    if (it == ids.end()) return std::nullopt;
    const long at = static_cast<long>(it - ids.begin()) + offset;
    // Stepping stops at both ends instead of wrapping round.
    if (at < 0 || at >= static_cast<long>(ids.size())) return std::nullopt;
    return ids[static_cast<std::size_t>(at)];
}

std::optional<std::string> ProjectImageStep::position(const std::string& id, const std::vector<std::string>& ids) {
    auto it = std::find(ids.begin(), ids.end(), id);
    if (it == ids.end()) return std::nullopt;
    return std::to_string(it - ids.begin() + 1) + " of " + std::to_string(ids.size());
}

}  // namespace velto::kit
