#include "VeltoConnect/panel/Footer.h"

#include "Platform/dispatch/Task.h"
#include "Platform/workspace/Workspace.h"
#include "VeltoConnect/log/AppLog.h"
#include "VeltoConnect/look/ConnectTheme.h"

namespace velto::connect {

ui::Node Footer::body() const {
    auto check = [updates = updates, home = home, loop = loop, clock = clock, present = present, shown = alertShown] {
        if (!updates || !home || !loop || !clock) return;
        if (shown && shown()) return;
        // The button returns at once; the alert and what follows run in a task of their own.
        // The alert's conversation holds the panel's update block in place until it ends.
        platform::spawn(*loop, [](std::shared_ptr<kit::AppUpdater> updater, std::string restart, platform::Clock& c,
                                  kit::UpdateCheckAlert::Show show, std::shared_ptr<void> hold) -> asio::awaitable<void> {
            co_await kit::UpdateCheckAlert::run(*updater, "Velto Connect", std::move(restart), c, std::move(show));
            hold.reset();
        }(updates->updaterHandle(), ConnectUpdates::restartWords(*home), *clock, present, updates->holdForAlert()))
            .detach();
    };
    auto end = [quit = quit] {
        // Said before the loop stops, so a quit that nobody meant can be told from a crash.
        appLog().notice("Quit from the panel.");
        if (quit) quit();
        else platform::Workspace::shared().quit();
    };
    return ui::VStack({ui::Divider().padding(ui::Insets{.top = 4, .leading = 0, .bottom = 4, .trailing = 0}),
                       ui::Button("Check for updates…", check).style(MenuRowStyle::style()),
                       ui::Button("Quit", end).style(MenuRowStyle::style()).accessibility("Quit Velto Connect")})
        .spacing(0)
        .alignment(ui::Align::leading);
}

}  // namespace velto::connect
