/*
 * Copies the model's mark, percentage and words into a label value, which becomes either a window
 * title or a row of symbol and text. The label task hands the window callbacks to the model, then
 * uses them to close the other launch windows before opening the target. The model's shown flag
 * limits that choice to the first run, however often the label appears.
 */
#include "VeltoConnect/app/MenuBarLabel.h"

#include "VeltoConnect/app/ConnectModel.h"
#include "VeltoConnect/look/AppIcon.h"

namespace velto::connect {

std::string_view markSymbol(Mark mark) {
    switch (mark) {
        case Mark::filled: return AppIcon::symbol;
        case Mark::outline: return "house";
        case Mark::warning: return "exclamationmark.triangle.fill";
    }
    return "house";
}

MenuBarLabel MenuBarLabel::of(const ConnectModel& model) { return MenuBarLabel{model.mark(), model.percent(), model.markWords()}; }

std::string MenuBarLabel::windowTitle() const {
    // A title bar's font may lack the marks' symbols, so the title leaves them to the label.
    std::string out = "Velto Connect";
    if (percent) out += " \u2014 " + *percent;
    return out;
}

ui::Node MenuBarLabel::body() const {
    std::vector<ui::Node> parts{ui::Symbol(std::string(markSymbol(mark))).accessibility("Velto Connect")};
    // The percentage wins over the words, so at most one text follows the symbol.
    if (percent)
        parts.push_back(ui::Text(*percent).font(ui::Font::body).accessibility("5-hour limit " + *percent + " used"));
    else if (words)
        parts.push_back(ui::Text(*words).font(ui::Font::body).colour(ui::Colour::secondary).lineLimit(1));
    return ui::HStack(std::move(parts)).spacing(4);
}

void labelTask(ConnectModel& model, std::function<void(const std::string&)> openWindow,
               std::function<void(const std::string&)> closeWindow) {
    // Stored ahead of the early return, so a label appearing again still replaces the callbacks.
    model.openScene = std::move(openWindow);
    model.closeScene = std::move(closeWindow);
    if (model.windows.shown) return;
    model.windows.shown = true;
    std::string target = "panel";
    if (model.environment().botDesktop) {
        model.windows.panelWaiting = false;
        const auto& env = model.environment().environment;
        if (auto open = env.find("VELTO_TEST_OPEN"); open != env.end() && open->second == "away") target = "away";
    } else {
        // Read before it is cleared, so a request counts once; without one, no window is opened or
        // closed.
        const bool waiting = model.windows.panelWaiting;
        model.windows.panelWaiting = false;
        if (!waiting) return;
    }
    for (const auto& id : LaunchWindows::others(target))
        if (model.closeScene) model.closeScene(id);
    if (model.openScene) model.openScene(target);
}

}  // namespace velto::connect
