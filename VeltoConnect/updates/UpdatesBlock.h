#pragma once
// The panel's "Updates" section: what the updater does or offers, the confirmed install, why an install
// waits, the last install's words, going back, and the settings (address, schedule, check by hand).

#include <functional>
#include <optional>
#include <string>

#include "Platform/dispatch/MainLoop.h"
#include "Platform/foundation/DateValue.h"
#include "Platform/ui/Node.h"
#include "Platform/ui/ViewState.h"
#include "VeltoConnect/home/ConnectKept.h"
#include "VeltoConnect/home/HomeSetup.h"
#include "VeltoConnect/updates/ConnectUpdates.h"

namespace velto::connect {

struct UpdatesBlock {
    static constexpr std::string_view viewName = "UpdatesBlock";
    static constexpr std::string_view addressPrompt = "https://…/manifest.json";

    ConnectUpdates* updates = nullptr;
    HomeSetup* home = nullptr;
    ConnectKept* kept = nullptr;
    // The hub runs here and the set-up tool is present.
    bool backupsApply = false;
    std::function<void()> goBack;
    // Where the block's tasks run.
    platform::MainLoop* loop = nullptr;
    // The moment of this drawing, and this application's version (none: "unknown").
    platform::Date now;
    std::optional<std::string> version;

    ui::Node body(ui::ViewState& state) const;

    // The typed address, trimmed, becomes the updater's when it differs.
    void applyAddress(const ui::ViewState& state) const;
    // The first time only: the field starts from the updater's address.
    void seedAddress(const ui::ViewState& state) const;

private:
    ui::Node status() const;
    ui::Node settings(const ui::ViewState& state) const;
    ui::Node lastChecked(const kit::AppUpdater& updater) const;
    void startTask(asio::awaitable<void> work) const;
};

}  // namespace velto::connect
