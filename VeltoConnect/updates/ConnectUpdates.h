#pragma once
// The application's own updates: the kit's updater for this bundle, an install held back while a reply
// runs, installs through the set-up tool's "update" command when the bundle carries the tool, the quit
// and reopen after an install, and catching up with a release the companion app announced in
// "update-handoff.json". Main loop only.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/defaults/UserDefaults.h"
#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/FolderWatch.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Model.h"
#include "Platform/dispatch/Task.h"
#include "Platform/dispatch/WeakPtr.h"
#include "Platform/foundation/Environment.h"
#include "VeltoKit/updater/AppUpdater.h"
#include "VeltoKit/updater/UpdateHandoff.h"

namespace velto::platform {
class EndingSignals;
}

namespace velto::connect {

class HomeSetup;

class ConnectUpdates : public platform::Model {
public:
    using Path = std::filesystem::path;
    // The names of the bots running a reply now, as the panel's words give them.
    using RunningNow = std::function<std::vector<std::string>()>;

    static constexpr std::string_view replyRunning = "A reply is running. Install once it finishes.";
    static constexpr std::string_view didntFinish =
        "That didn't finish. Nothing was changed that the repair check can't fix.";
    static constexpr std::string_view testSuite = "velto-connect-test-run";
    static constexpr int handoffAttempts = 30;
    static constexpr platform::Duration handoffPause{60};
    static constexpr platform::Duration exitFallback{8};
    // How long the words of an install that reopens the application show before it quits.
    static constexpr platform::Duration farewell{2};

    ConnectUpdates(platform::MainLoop& loop, platform::Clock& clock, std::shared_ptr<kit::AppUpdater> updater,
                   kit::UpdateHandoff handoff, platform::Environment environment = platform::processEnvironment());
    // The application's updater for its own bundle, settings and caches, with its hand-off file, for the
    // process environment given (made once per process, with the central model).
    static std::unique_ptr<ConnectUpdates> make(platform::MainLoop& loop, platform::Clock& clock,
                                                platform::Environment environment = platform::processEnvironment());
    ~ConnectUpdates();
    ConnectUpdates(const ConnectUpdates&) = delete;
    ConnectUpdates& operator=(const ConnectUpdates&) = delete;

    // The test suite on the test desktop (seeded with VELTO_TEST_UPDATES_URL, no last check), else the
    // application's own store, both in `folder`.
    static std::shared_ptr<platform::UserDefaults> updateDefaultsFor(const platform::Environment& env,
                                                                     const Path& folder);
    // "update-handoff.json" in the connect folder of the places in use (VELTO_CONNECT_DIR plays no part).
    static Path handoffFile(const platform::Environment& env);

    // Sets the updater's hooks and starts it and the hand-off listener. Once.
    void start(HomeSetup& home, RunningNow running);
    // Starts the hand-off attempts for a pending newer note, unless they already run.
    void checkHandoff();

    static std::string restartWords(const HomeSetup& home);
    // An install that is due, offered, downloaded or under way: the block belongs in the panel's main body.
    bool hasNews() const;
    std::optional<std::string> waitReason() const;
    // While the update-check alert's conversation runs (its check, its answer and its install), the
    // block stays where it stood when the conversation began and leaves the offer to the alert, which
    // shows above it in the same panel. Held while the token lives; main loop only.
    std::shared_ptr<void> holdForAlert() { return holdInPlace(true); }
    bool heldForAlert() const { return alertHolds_ > 0; }
    // "Check now" in the block: the block stays where it was pressed while its check runs and shows the
    // answer there, until the panel next comes on screen.
    void holdForOwnCheck();
    // Where the panel places the block: by its news, or while held, by its news when the hold began.
    bool inMainBody() const;
    // The panel has come on screen: a block held for its own check goes where its news puts it.
    void panelAppeared();

    kit::AppUpdater& updater() const { return *updater_; }
    const std::shared_ptr<kit::AppUpdater>& updaterHandle() const { return updater_; }
    bool asking() const { return asking_; }
    void setAsking(bool on) { assign(asking_, on); }
    bool showSettings() const { return showSettings_; }
    void setShowSettings(bool on) { assign(showSettings_, on); }
    const HomeSetup* home() const { return home_; }
    const kit::UpdateHandoff& handoff() const { return handoff_; }
    bool handoffRunning() const { return handoffTask_.valid(); }
    bool listening() const { return listener_ != nullptr; }

    // The install through the set-up tool at `tool`, as the updater's custom install.
    asio::awaitable<kit::AppUpdater::CustomResult> updateWithSetupTool(Path tool, kit::UpdateOffer offer,
                                                                      kit::AppUpdater::Reporter progress);
    // Reopens the installed copy once this process has ended, then quits.
    void relaunchAfterInstall(const Path& installed);
    // The main loop has ended: a ready update that goes in at quit has `limit` from the ending watch;
    // without one, a teardown that stalls after an ending signal has the ordinary grace. Whether one does.
    bool allowQuitInstall(platform::EndingSignals& endings, platform::Duration limit) const;

    // What the hooks do outside this object; tests replace them.
    std::function<bool(const Path& app)> relaunch;
    std::function<void()> terminate;
    // Ends the process with `status` once `wait` has passed, whatever quitting is doing by then (the main
    // loop stopped, exit begun and hung): by default a thread of its own that touches no static.
    std::function<void(platform::Duration wait, int status)> exitAfter;
    // The bundle that the set-up tool updates, and the tool's time limit.
    Path bundle;
    platform::Duration setupLimit{1200};

private:
    asio::awaitable<void> attempts(platform::WeakPtr<ConnectUpdates> weak);
    void listenForHandoff();
    // Watches the connect folder for hand-offs; while it is missing, the nearest folder above it that
    // exists, to watch again once it is back.
    void armHandoffWatch();

    platform::MainLoop& loop_;
    platform::Clock& clock_;
    platform::Environment environment_;
    std::shared_ptr<kit::AppUpdater> updater_;
    bool asking_ = false;
    bool showSettings_ = false;
    HomeSetup* home_ = nullptr;
    RunningNow running_;
    kit::UpdateHandoff handoff_;
    platform::Task handoffTask_;
    std::unique_ptr<platform::FolderWatch> listener_;
    std::unique_ptr<platform::FolderWatch> waitingForFolder_;
    bool started_ = false;
    std::shared_ptr<void> holdInPlace(bool forAlert);

    int holds_ = 0;
    int alertHolds_ = 0;
    bool heldInMainBody_ = false;
    std::shared_ptr<void> ownCheckHold_;
    platform::WeakPtrFactory<ConnectUpdates> weak_{this};
};

}  // namespace velto::connect
