/*
 * Drives the application's own updates on top of an `AppUpdater`: it sets the updater's hooks,
 * reopens the application after an install, and follows hand-off notes that name a version to
 * reach. `start` sets the hooks before it starts the updater and then begins to listen for notes.
 * A note travels from the folder watch through `checkHandoff` to the `attempts` task, which
 * checks, prepares and installs. The hooks and that task hold weak pointers, as they can outlive
 * this object. Separately, counted holds freeze the answer of `inMainBody`.
 */
#include "VeltoConnect/updates/ConnectUpdates.h"

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "Platform/defaults/FileDefaults.h"
#include "Platform/dispatch/EndingSignals.h"
#include "Platform/dispatch/ExitAfter.h"
#include "Platform/foundation/BundleFacts.h"
#include "Platform/workspace/Workspace.h"
#include "VeltoConnect/log/AppLog.h"
#include "VeltoConnect/connect/ConnectDesktop.h"
#include "VeltoConnect/connect/SetupLine.h"
#include "VeltoConnect/home/HomeSetup.h"
#include "VeltoKit/foundation/VeltoPlaces.h"
#include "VeltoKit/updater/AppUpdates.h"
#include "VeltoKit/updater/ReleaseVersion.h"
#include "VeltoKit/updater/SystemCommands.h"
#include "VeltoKit/updater/URLSessionFetcher.h"

namespace velto::connect {

using kit::AppUpdater;
namespace fs = std::filesystem;

namespace {

// The places of the install in use, as the set-up tool and the hand-off file see them.
kit::VeltoPlaces placesIn(const platform::Environment& env) {
    return kit::VeltoPlaces::here(homeFolderURL(env).string(), env, [](const std::string& path) {
        // With an error code, a path that can't be examined counts as absent instead of throwing.
        std::error_code ec;
        return fs::exists(path, ec);
    });
}

// A coroutine of its own, so that it holds what it needs in its parameters.
asio::awaitable<AppUpdater::CustomResult> installThroughTool(platform::WeakPtr<ConnectUpdates> weak, fs::path tool,
                                                             kit::UpdateOffer offer, AppUpdater::Reporter progress) {
    auto* self = weak.get();
    // The object may have gone since the hook was set; the install then ends as failed and asks
    // for no relaunch.
    if (!self) co_return AppUpdater::CustomResult{false, std::string(ConnectUpdates::didntFinish), false};
    co_return co_await self->updateWithSetupTool(std::move(tool), std::move(offer), std::move(progress));
}

}  // namespace

ConnectUpdates::ConnectUpdates(platform::MainLoop& loop, platform::Clock& clock, std::shared_ptr<AppUpdater> updater,
                               kit::UpdateHandoff handoff, platform::Environment environment)
    : loop_(loop),
      clock_(clock),
      environment_(std::move(environment)),
      updater_(std::move(updater)),
      handoff_(std::move(handoff)) {
    // This process's id goes along because the new copy can only start once this process has
    // ended.
    relaunch = [](const Path& app) { return kit::AppUpdateInstaller::relaunch(app, ::getpid(), "/bin/sh"); };
    terminate = [] { platform::Workspace::shared().quit(); };
    exitAfter = [](platform::Duration wait, int status) {
        if (!platform::exitAfter(wait, status)) appLog().error("Couldn't set the exit after the relaunch; quitting goes on without it");
    };
    bundle = updater_->running();
    // The updater is shared and may outlive this object, hence the weak pointer. Its changes are
    // passed on as changes of this model.
    updater_->onChange([weak = weak_.weak()] {
        if (auto* self = weak.get()) self->changed();
    });
}

ConnectUpdates::~ConnectUpdates() {
    // Weak pointers go dead before the cancel, so a coroutine that resumes because of it finds no
    // object to touch.
    weak_.invalidate();
    handoffTask_.cancel();
}

std::unique_ptr<ConnectUpdates> ConnectUpdates::make(platform::MainLoop& loop, platform::Clock& clock,
                                                     platform::Environment environment) {
    auto main = platform::BundleFacts::at(platform::mainBundlePath());
    AppUpdater::Setup setup;
    setup.kind = kit::ReleaseFileKind::connect;
    setup.running = main.path;
    setup.installedVersion = kit::InstalledVersion::of(main);
    setup.defaults = updateDefaultsFor(environment, platform::FileDefaults::defaultFolder(environment));
    setup.bundledAddress = kit::InstalledVersion::address(main);
    // The application announces nothing of its own installs.
    setup.handoff = std::nullopt;
    setup.fetcher = std::make_shared<kit::URLSessionFetcher>();
    setup.commands = std::make_shared<kit::SystemCommands>();
    setup.cache = kit::AppUpdateInstaller::defaultCache();
    auto updater = std::make_shared<AppUpdater>(loop, clock, std::move(setup));
    // This is the file that notes are read from, separate from the updater's own hand-off setting,
    // which was left empty above.
    kit::UpdateHandoff handoff(handoffFile(environment));
    return std::make_unique<ConnectUpdates>(loop, clock, std::move(updater), std::move(handoff), std::move(environment));
}

std::shared_ptr<platform::UserDefaults> ConnectUpdates::updateDefaultsFor(const platform::Environment& env,
                                                                          const Path& folder) {
    // A test desktop gets a suite of its own, apart from the application's settings. The address
    // is written only when the variable is present, so one already in the suite otherwise stays;
    // the entry for the last check is removed each time.
    if (ConnectDesktop::testDesktopIn(env)) {
        auto suite = std::make_shared<platform::FileDefaults>(std::string(testSuite), folder);
        if (auto url = env.find("VELTO_TEST_UPDATES_URL"); url != env.end())
            suite->set(kit::AppUpdates::urlKey, url->second);
        suite->remove(kit::AppUpdates::lastCheckKey);
        return suite;
    }
    // The bundle's identifier names the settings; the fixed name steps in when the bundle has
    // none.
    auto id = platform::BundleFacts::at(platform::mainBundlePath()).identifier();
    return std::make_shared<platform::FileDefaults>(id.value_or("com.kestrelby.velto.connect"), folder);
}

ConnectUpdates::Path ConnectUpdates::handoffFile(const platform::Environment& env) {
    return fs::path(placesIn(env).connect) / kit::UpdateHandoff::fileName;
}

void ConnectUpdates::start(HomeSetup& home, RunningNow running) {
    // Later calls do nothing at all: their arguments are ignored and the first ones stay in use.
    if (started_) return;
    started_ = true;
    home_ = &home;
    running_ = std::move(running);
    platform::WeakPtr<ConnectUpdates> weak = weak_.weak();
    updater_->waitReason = [weak]() -> std::optional<std::string> {
        auto* self = weak.get();
        return self ? self->waitReason() : std::nullopt;
    };
    updater_->onInstalled = [weak](const Path& installed) {
        if (auto* self = weak.get()) self->relaunchAfterInstall(installed);
    };
    // Without a launcher the hook stays unset. The tool's path is copied into it, so a launcher
    // that changes later isn't noticed.
    if (auto tool = home.launcher())
        updater_->customInstall = [weak, tool = *tool](kit::UpdateOffer offer, AppUpdater::Reporter progress) {
            return installThroughTool(weak, tool, std::move(offer), std::move(progress));
        };
    updater_->start();
    listenForHandoff();
}

std::optional<std::string> ConnectUpdates::waitReason() const {
    // An unset callback counts as nothing running, so it gives no reason to wait.
    if (running_ && !running_().empty()) return std::string(replyRunning);
    return std::nullopt;
}

bool ConnectUpdates::hasNews() const {
    // A downloaded update that waits for the restart is no offer any more, but news until it is installed.
    return updater_->phase().kind == kit::UpdaterPhase::Kind::installing || updater_->offer() ||
           updater_->readyOffer() || updater_->installMessage();
}

// The first hold stores the present answer of `hasNews`, and later holds share it until the count
// is back at zero. The returned pointer is null and exists for its deleter, which runs when the
// last copy goes. With two plain holds, the first release leaves 1 and announces nothing; the
// second leaves 0 and calls `changed`.
std::shared_ptr<void> ConnectUpdates::holdInPlace(bool forAlert) {
    if (holds_++ == 0) heldInMainBody_ = hasNews();
    if (forAlert) ++alertHolds_;
    platform::WeakPtr<ConnectUpdates> weak = weak_.weak();
    return std::shared_ptr<void>(nullptr, [weak, forAlert](void*) {
        auto* self = weak.get();
        if (!self || self->holds_ == 0) return;
        if (forAlert && self->alertHolds_ > 0) --self->alertHolds_;
        // The alert's offer comes back to the block as soon as the alert lets go of it.
        if (--self->holds_ == 0 || forAlert) self->changed();
    });
}

void ConnectUpdates::holdForOwnCheck() {
    // Repeated calls keep the one hold, so a single `panelAppeared` is enough to release it.
    if (!ownCheckHold_) ownCheckHold_ = holdInPlace(false);
}

void ConnectUpdates::panelAppeared() { ownCheckHold_.reset(); }

bool ConnectUpdates::inMainBody() const { return holds_ > 0 ? heldInMainBody_ : hasNews(); }

std::string ConnectUpdates::restartWords(const HomeSetup& home) {
    if (!home.launcher()) return "Connect closes and opens again as the new version. Nothing else restarts.";
    return "On this computer, Velto is updated first: new messages wait a few minutes, then everything sent goes. Connect "
           "closes and opens again. If the new version doesn't come back healthy, the old one is put back.";
}

asio::awaitable<AppUpdater::CustomResult> ConnectUpdates::updateWithSetupTool(Path tool, kit::UpdateOffer offer,
                                                                             AppUpdater::Reporter progress) {
    std::vector<std::string> arguments = placesIn(environment_).setupArguments();
    for (std::string word : {"update", "--json", "--manifest"}) arguments.push_back(word);
    // This is the value of `--manifest`, the last word pushed by the loop, so nothing may come
    // between them.
    arguments.push_back(offer.manifestURL);
    arguments.push_back("--connect-app");
    arguments.push_back(bundle.string());
    // Named rather than a temporary of the awaited call: GCC destroys such temporaries twice.
    std::function<void(const SetupLine&)> onLine = [progress](const SetupLine& line) {
        // Lines without a `say` text don't reach the progress report.
        if (line.say && progress) progress(*line.say);
    };
    std::string program = tool.string();
    SetupEnding ending =
        co_await runSetupTool(std::move(program), std::move(arguments), environment_, setupLimit, std::move(onLine));
    // Success and relaunch are separate answers: a run that ended without a final line, or whose
    // final line doesn't mention a relaunch, asks for none.
    co_return AppUpdater::CustomResult{ending.succeeded, *ending.words("Updated.", didntFinish),
                                       ending.final && ending.final->relaunch.value_or(false)};
}

void ConnectUpdates::relaunchAfterInstall(const Path& installed) {
    // If the new copy couldn't be asked to open, the application neither quits nor sets the exit
    // below, and so stays open.
    if (!relaunch || !relaunch(installed)) return;
    platform::WeakPtr<ConnectUpdates> weak = weak_.weak();
    // What the install says ("Updated to … Reopening.", in the panel and its alert) shows for a moment
    // first: the new copy can only start once this one has gone, and the panel would otherwise go blank.
    clock_.after(farewell, [weak] {
              // When the object has gone or `terminate` is unset, nothing happens here, and ending
              // the process is left to the exit set below.
              if (auto* self = weak.get(); self && self->terminate) self->terminate();
          })
        .release();
    // However termination goes, the process ends soon after the new copy was asked to open, also when
    // a hung shutdown has stopped the main loop or hangs inside exit: the new copy waits for it to end.
    if (exitAfter) exitAfter(exitFallback, 0);
}

void ConnectUpdates::listenForHandoff() {
    // A test desktop gets no watch, only the single look at the end.
    if (!ConnectDesktop::testDesktopIn(environment_)) {
        armHandoffWatch();
        if (!listener_) appLog().notice("No watch for update hand-offs in %{public}s yet", handoff_.file().parent_path());
    }
    // A note may have been written before the watch was in place, and the watch wouldn't report
    // that one.
    checkHandoff();
}

void ConnectUpdates::armHandoffWatch() {
    // A watch on the folder itself is final until it reports the folder gone; a watch on a folder
    // above doesn't stop another try.
    if (listener_) return;
    platform::WeakPtr<ConnectUpdates> weak = weak_.weak();
    // Gone: watched again once it is back, and a note that came meanwhile is looked at then.
    auto again = [weak] {
        if (auto* self = weak.get()) {
            // Both watches are dropped first, because `armHandoffWatch` returns at once while
            // `listener_` is set.
            self->listener_.reset();
            self->waitingForFolder_.reset();
            self->armHandoffWatch();
            if (self->listener_) self->checkHandoff();
        }
    };
    const fs::path folder = handoff_.file().parent_path();
    auto watch = platform::FolderWatch::open(
        loop_, folder,
        [weak] {
            if (auto* self = weak.get()) self->checkHandoff();
        },
        [this, again] { loop_.post(again); });
    if (watch) {
        listener_ = std::move(watch).value();
        waitingForFolder_.reset();
        return;
    }
    // The nearest folder above that exists tells when the way down to the connect folder changes.
    std::error_code ec;
    // Climbs until a folder exists: for /a/b/c with only /a present, it tries /a/b and stops at
    // /a. The root is its own parent, which the last comparison uses to end the loop.
    fs::path above = folder.parent_path();
    while (!above.empty() && !fs::is_directory(above, ec) && above != above.parent_path()) above = above.parent_path();
    if (above.empty() || !fs::is_directory(above, ec)) return;
    // Either event starts over from the top, since the connect folder may be there by now, or a
    // nearer folder above it.
    auto parent = platform::FolderWatch::open(
        loop_, above, [this, again] { loop_.post(again); }, [this, again] { loop_.post(again); });
    if (parent) waitingForFolder_ = std::move(parent).value();
}

void ConnectUpdates::checkHandoff() {
    // One task at a time is enough, because a running one reads the note anew in each round.
    if (handoffTask_.valid()) return;
    if (!handoff_.pending(updater_->installedVersion())) return;
    handoffTask_ = platform::spawn(loop_, attempts(weak_.weak()));
    changed();
}

// Makes up to `handoffAttempts` tries with a pause between them, since the offer may still be
// older than the note asks for or something may require a wait. The shared pointer keeps the
// updater alive across the awaits. `self` is looked up again after them, because the object can go
// while the task is suspended.
asio::awaitable<void> ConnectUpdates::attempts(platform::WeakPtr<ConnectUpdates> weak) {
    std::shared_ptr<AppUpdater> updater;
    platform::Clock* clock = nullptr;
    if (auto* self = weak.get()) {
        updater = self->updater_;
        clock = &self->clock_;
    }
    for (int attempt = 0; updater && attempt < handoffAttempts; ++attempt) {
        auto* self = weak.get();
        if (!self) co_return;
        auto note = self->handoff_.pending(updater->installedVersion());
        if (!note) break;
        co_await updater->checkNow();
        co_await updater->prepare();
        self = weak.get();
        if (!self) co_return;
        // An update that is already downloaded comes before one that is merely offered.
        auto offer = updater->readyOffer();
        if (!offer) offer = updater->offer();
        // `offered` is a view, so `offer` must stay alive and unchanged until the comparison
        // below.
        std::optional<std::string_view> offered;
        if (offer) offered = offer->version;
        const bool mustWait = updater->waitReason && updater->waitReason();
        // An offer newer than the note's version will do as well. When the offer is too old or a
        // wait is required, the round installs nothing and the next one checks again after the
        // pause.
        if (kit::ReleaseVersion::compare(offered, note->version) >= 0 && !mustWait) {
            co_await updater->install();
            // A failed install ends the tries, so the same note doesn't repeat it in this task.
            if (updater->installFailed()) break;
        }
        if (!co_await clock->sleep(handoffPause)) break;
    }
    if (auto* self = weak.get()) {
        // Ending by itself: let the task go rather than cancel it.
        self->handoffTask_.detach();
        // An empty task makes `valid()` false again, which lets `checkHandoff` start a new one for
        // a later note.
        self->handoffTask_ = platform::Task();
        self->changed();
    }
}

bool ConnectUpdates::allowQuitInstall(platform::EndingSignals& endings, platform::Duration limit) const {
    // Extra time for the ending is asked for only when the updater has an install to do on
    // quitting; the result tells the caller which case it was.
    if (!updater_->installsOnQuit()) return false;
    endings.allowLastSteps(limit);
    return true;
}

}  // namespace velto::connect
