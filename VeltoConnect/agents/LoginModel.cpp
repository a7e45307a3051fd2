/*
 * Works out the login state to show from the system's item status and the installer's agent, and
 * switches the item on or off. workOut() puts both into launch_, and refresh() and
 * setLaunchAtLogin() call it after anything that may have changed them. takeAtStart() decides from
 * the launch_ it finds, so it relies on a refresh() before it.
 */
#include "VeltoConnect/agents/LoginModel.h"

#include "VeltoConnect/agents/AgentRegistration.h"

namespace velto::connect {

LaunchAtLogin launchOf(platform::LoginItem::Status status) {
    switch (status) {
        case platform::LoginItem::Status::notRegistered: return LaunchAtLogin::off;
        case platform::LoginItem::Status::enabled: return LaunchAtLogin::on;
        case platform::LoginItem::Status::requiresApproval: return LaunchAtLogin::needsApproval;
        case platform::LoginItem::Status::notFound: return LaunchAtLogin::unavailable;
    }
    return LaunchAtLogin::unavailable;
}

void LoginModel::workOut() {
    assign(launch_, installerOn_ ? LaunchAtLogin::onByInstaller : launchOf(item_.status()));
}

// The null check here is also what lets setLaunchAtLogin() log through agents_ without checking
// again.
bool LoginModel::refused() const { return !agents_ || agents_->reasonNotToRegister().has_value(); }

asio::awaitable<void> LoginModel::refresh() {
    bool installer = false;
    if (agents_) installer = co_await agents_->hasOldAgentFile();
    assign(installerOn_, installer);
    workOut();
    if ((launch_ == LaunchAtLogin::on || launch_ == LaunchAtLogin::onByInstaller) && launchFailed_)
        assign(launchFailed_, false);
}

bool LoginModel::takeAtStart(bool taken) {
    if (agents_)
        agents_->log().notice("At start: login %{public}s, app status %{public}ld, taken %{bool,public}d",
                              std::string(name(launch_)), static_cast<long>(item_.status()), taken);
    const bool onOrWaiting = launch_ == LaunchAtLogin::on || launch_ == LaunchAtLogin::needsApproval;
    // While the installer's agent starts the application, an untaken item stays untaken:
    // onOrWaiting is false then, so taken comes back unchanged.
    if (launch_ == LaunchAtLogin::onByInstaller || taken || onOrWaiting) return taken || onOrWaiting;
    if (refused()) return false;
    // Lasts only if setLaunchAtLogin() returns early for botDesktop_; otherwise its workOut()
    // overwrites this.
    if (launch_ == LaunchAtLogin::unavailable) assign(launch_, LaunchAtLogin::off);
    setLaunchAtLogin(true);
    return true;
}

void LoginModel::setLaunchAtLogin(bool on) {
    if (launch_ == LaunchAtLogin::onByInstaller || botDesktop_ || refused()) return;
    auto done = on ? item_.registerItem() : item_.unregister();
    if (done) {
        assign(launchFailed_, false);
        agents_->log().notice("Login item %{public}s: status %{public}ld", std::string(on ? "on" : "off"),
                              static_cast<long>(item_.status()));
    } else {
        assign(launchFailed_, true);
        agents_->log().error("Couldn't change the login item: %{public}s", done.error().message);
    }
    workOut();
    // An item waiting for approval isn't counted as failed, even when the call above returned an
    // error.
    if (launch_ == LaunchAtLogin::needsApproval) assign(launchFailed_, false);
}

}  // namespace velto::connect
