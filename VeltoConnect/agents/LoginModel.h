#pragma once
// The application's login item as the first-run window and the panel show it: its state, whether the
// last change failed, and whether the older installer's per-user agent starts the application instead.
// The item is taken once, on the first start that may register the agents. Main loop only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <asio/awaitable.hpp>

#include "Platform/dispatch/Model.h"
#include "Platform/services/LoginItem.h"
#include "VeltoConnect/agents/LaunchAtLogin.h"

namespace velto::connect {

class AgentRegistration;

LaunchAtLogin launchOf(platform::LoginItem::Status status);

class LoginModel : public platform::Model {
public:
    // Without agents this copy never touches the login item (tests, or no bundle to register).
    LoginModel(platform::LoginItem item, std::shared_ptr<AgentRegistration> agents, bool botDesktop)
        : item_(std::move(item)), agents_(std::move(agents)), botDesktop_(botDesktop) {}

    LaunchAtLogin launch() const { return launch_; }
    bool launchFailed() const { return launchFailed_; }
    bool installerOn() const { return installerOn_; }
    // Shows a state without asking the system (previews and pictures).
    void setLaunch(LaunchAtLogin state) { assign(launch_, state); }

    // Reads the older installer's agent and the item's status again.
    asio::awaitable<void> refresh();
    // Right after the first refresh: switches the item on when it was never taken and this copy may;
    // answers whether the item now counts as taken.
    bool takeAtStart(bool taken);
    void setLaunchAtLogin(bool on);

private:
    void workOut();
    bool refused() const;

    platform::LoginItem item_;
    std::shared_ptr<AgentRegistration> agents_;
    bool botDesktop_;
    LaunchAtLogin launch_ = LaunchAtLogin::unavailable;
    bool launchFailed_ = false;
    bool installerOn_ = false;
};

}  // namespace velto::connect
