#pragma once
// The application delegate: the asks of the command line, of "velto-connect:" addresses, of a reopen and
// of later copies, kept until the model exists and then carried out on it, and the companion app opened
// after a launch at login. Main loop only.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/dispatch/Clock.h"
#include "VeltoConnect/app/ConnectLaunch.h"

namespace velto::connect {

class ConnectModel;

class ConnectAppDelegate {
public:
    // Seconds after a launch at login before the companion app is looked at.
    static constexpr platform::Duration atLoginWait{4};

    // The command line's asks wait for the model.
    ConnectAppDelegate(const std::vector<std::string>& arguments, platform::Clock& clock);

    ConnectModel* model() const { return model_; }
    const std::vector<ConnectAsk>& waiting() const { return waiting_; }
    const AskFilter& asks() const { return asks_; }
    bool startedAtLogin() const { return startedAtLogin_; }

    // Launching is about to finish: whether this is a launch at login.
    void willFinishLaunching(const std::vector<std::string>& arguments);
    // Launching has finished: after a launch at login, the companion app is looked at a little later.
    void didFinishLaunching();

    // One ask: dropped when it repeats the last within a second, kept while there is no model, else
    // carried out.
    void ask(ConnectAsk ask);
    // A "velto-connect:" address; anything else is ignored.
    void openURL(std::string_view url);
    // The application was started again while it runs: the welcome window when this Mac can be set up,
    // else the panel; nothing right after a start ask.
    void reopen();
    // What a later copy handed over: ask names, or "reopen".
    void handOver(const std::vector<std::string>& words);

    // The menu-bar label appeared: the delegate takes the model and runs the kept asks.
    void labelAppeared(ConnectModel& model);
    void runWaitingAsks();

    // The companion app opens when this launch was at login and the rest allows it; true when it did.
    bool openMainAppIfAtLogin();

private:
    void carryOut(ConnectAsk ask);
    void showOnly(const std::string& id);

    platform::Clock& clock_;
    ConnectModel* model_ = nullptr;
    std::vector<ConnectAsk> waiting_;
    AskFilter asks_;
    bool startedAtLogin_ = false;
    platform::TimerHandle atLogin_;
};

}  // namespace velto::connect
