/*
 * Turns launch arguments, addresses, reopens and words from another copy into asks, and carries
 * them out on the model. Until labelAppeared brings a model, accepted asks queue in waiting_; from
 * then on ask() runs them at once. The launch at login goes its own way: willFinishLaunching
 * decides whether it was one, didFinishLaunching reads that and sets a timer, and the timer needs
 * the model, so the calls have to come in that order.
 */
#include "VeltoConnect/app/ConnectApp.h"

#include "VeltoConnect/agents/AgentRegistration.h"
#include "VeltoConnect/log/AppLog.h"
#include "VeltoConnect/app/ConnectModel.h"
#include "VeltoConnect/home/MainApp.h"

namespace velto::connect {

ConnectAppDelegate::ConnectAppDelegate(const std::vector<std::string>& arguments, platform::Clock& clock)
    : clock_(clock), waiting_(launchAsks(arguments)) {}

void ConnectAppDelegate::willFinishLaunching(const std::vector<std::string>& arguments) {
    startedAtLogin_ = mainAppDueAtLaunch(arguments, clock_.uptime());
}

void ConnectAppDelegate::didFinishLaunching() {
    if (!startedAtLogin_) return;
    // If there is still no model when the wait is over, openMainAppIfAtLogin answers false and no
    // second timer is set.
    atLogin_ = clock_.after(atLoginWait, [this] { (void)openMainAppIfAtLogin(); });
}

void ConnectAppDelegate::ask(ConnectAsk a) {
    // The filter records an ask before it is known whether a model exists, so a repeat within a
    // second is dropped even while the first one still waits.
    if (!asks_.accept(a, clock_.now())) return;
    if (!model_) {
        waiting_.push_back(a);
        return;
    }
    carryOut(a);
}

void ConnectAppDelegate::openURL(std::string_view url) {
    if (auto a = askOfURL(url)) ask(*a);
}

void ConnectAppDelegate::reopen() {
    // Only the last accepted ask counts: a reopen 1.5 s after a start shows nothing, one 2 s after
    // it goes on.
    if (const auto& last = asks_.last(); last && last->ask == ConnectAsk::start && (clock_.now() - last->at).count() < 2)
        return;
    if (model_ && model_->home().canSetUp()) {
        showOnly("welcome");
        return;
    }
    ask(ConnectAsk::panel);
}

void ConnectAppDelegate::handOver(const std::vector<std::string>& words) {
    for (const auto& word : words) {
        // An unknown word is skipped here but still stands in the log line below.
        if (word == "reopen") reopen();
        else if (auto a = askNamed(word)) ask(*a);
    }
    // Says that the hand-over was taken and acted on, so that what it didn't show can be told apart.
    std::string taken;
    for (const auto& word : words) taken += (taken.empty() ? "" : " ") + word;
    appLog().info("Took the asks of another copy: %{public}s", taken);
}

void ConnectAppDelegate::labelAppeared(ConnectModel& model) {
    model_ = &model;
    runWaitingAsks();
}

// The queue is emptied before its first ask runs, so an ask kept meanwhile can't be run twice or
// disturb the loop.
void ConnectAppDelegate::runWaitingAsks() {
    if (!model_) return;
    // Kept asks don't pass the repeat filter again.
    for (ConnectAsk a : std::exchange(waiting_, {})) carryOut(a);
}

void ConnectAppDelegate::showOnly(const std::string& id) { model_->showOnly(id); }

// Needs model_ set, since it is dereferenced unchecked: ask and runWaitingAsks both test it before
// they call.
void ConnectAppDelegate::carryOut(ConnectAsk a) {
    ConnectModel& model = *model_;
    switch (a) {
        case ConnectAsk::start:
            // A refused start says why in the panel; a run under way already shows where it was started.
            if (model.home().startWhenAsked() || model.home().busy()) return;
            if (!model.openScene) {
                model.windows.panelWaiting = true;
                return;
            }
            showOnly("panel");
            return;
        case ConnectAsk::panel:
        case ConnectAsk::away:
        case ConnectAsk::welcome:
            // Before the label has given the model its window actions, any window ask becomes the panel.
            if (!model.openScene) {
                model.windows.panelWaiting = true;
                return;
            }
            showOnly(std::string(askName(a)));
            return;
    }
}

bool ConnectAppDelegate::openMainAppIfAtLogin() {
    if (!startedAtLogin_ || !model_) {
        appLog().notice("At login: opening Velto %{bool,public}d", false);
        return false;
    }
    const ConnectEnvironment& env = model_->environment();
    AtLoginFacts facts{env.botDesktop,
                       env.agents ? env.agents->reasonNotToRegister() : std::optional<std::string>("no agents here"),
                       detectHomeInstall(homeFolderURL(env.environment), env.environment)};
    return openMainAppIfDueAtLogin(facts, env.workspace);
}

}  // namespace velto::connect
