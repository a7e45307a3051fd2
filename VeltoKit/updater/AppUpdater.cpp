/*
 * Drives the application's updates from the main loop: it checks for a release on a schedule, can
 * download and stage it, and installs it on request or when the application quits. A check's
 * result lands in outcome_, and bringStageInLine turns it into stage_, which moves from found
 * through downloading and ready to installing and installed, falling back to found on failure.
 * phase_ keeps checks and installs from overlapping, while prepareNumber_ tells a finished
 * download whether it is still wanted. These fields have no lock, so progress from the installer's
 * threads is posted to the loop before it touches them. The object must be owned by a shared_ptr
 * before start is called, because tasks and callbacks reach it through weak_from_this.
 */
#include "VeltoKit/updater/AppUpdater.h"

#include <cstdlib>

#include "Platform/dispatch/LoopReturn.h"
#include "Platform/foundation/BundleFacts.h"
#include "Platform/foundation/RemoveTree.h"
#include "Platform/foundation/ThreadAnnotations.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/updater/AppUpdates.h"
#include "VeltoKit/updater/ReleaseSignature.h"

namespace velto::kit {

using platform::Duration;

// Numbers an install's progress lines as they are handed in, so that a line reaching the main loop after
// a newer one never replaces it.
class AppUpdater::LineOrder {
public:
    // Called on the thread that reports the line, so numbers follow the order of reporting and not
    // of arrival. The first line gets 1.
    int handIn() {
        platform::MutexLock guard(lock_);
        return ++said_;
    }
    bool show(int n) {
        platform::MutexLock guard(lock_);
        if (shown_ >= n) return false;
        shown_ = n;
        return true;
    }

private:
    // Needed because handIn runs on the installer's threads while show runs on the main loop.
    platform::Mutex lock_;
    int said_ GUARDED_BY(lock_) = 0;
    int shown_ GUARDED_BY(lock_) = 0;
};

namespace {

// False when there is no offer at all. Only the version text is compared, so two offers of one
// version from different addresses count as the same.
bool sameVersion(const std::optional<UpdateOffer>& a, const UpdateOffer& b) { return a && a->version == b.version; }

// A handoff given in the setup wins. Otherwise the standard one is used only when the release kind
// is velto and the copy to be replaced is the bundle this process runs from; with no handoff,
// installs are not announced.
std::optional<UpdateHandoff> chosenHandoff(const AppUpdater::Setup& setup) {
    if (setup.handoff) return setup.handoff;
    std::error_code ec;
    // Both paths are resolved first, so a symbolic link or a ".." in one of them doesn't make the
    // same bundle look like two.
    if (setup.kind == ReleaseFileKind::velto &&
        std::filesystem::weakly_canonical(setup.running, ec) == std::filesystem::weakly_canonical(platform::mainBundlePath(), ec))
        return UpdateHandoff(UpdateHandoff::standardFile());
    return std::nullopt;
}

}  // namespace

// The team key and the download limit are passed as functions, so the installer reads them when it
// needs them. They capture their own copies instead of this object, since the installer's workers
// can outlive a cancelled stage.
AppUpdater::AppUpdater(platform::MainLoop& loop, platform::Clock& clock, Setup setup)
    : loop_(loop),
      clock_(clock),
      kind_(setup.kind),
      installedVersion_(setup.installedVersion),
      running_(setup.running),
      settings_(setup.defaults, setup.bundledAddress),
      fetcher_(setup.fetcher),
      installer_(setup.fetcher, setup.commands, setup.cache, std::nullopt,
                 [defaults = setup.defaults] { return ReleaseSignature::teamKey(*defaults); }, setup.tools,
                 [settings = settings_] { return settings.largestDownload(); }),
      downloadEnded_(std::make_shared<asio::steady_timer>(loop.context())),
      handoff_(chosenHandoff(setup)) {
    waitReason = [] { return std::optional<std::string>(); };
    onInstalled = [this](const Path& app) { defaultOnInstalled(app); };
    exitProcess = [](int status) { std::exit(status); };
    url_ = settings_.url();
    everyHours_ = settings_.everyHours();
    lastCheck_ = settings_.lastCheck();
}

AppUpdater::~AppUpdater() = default;

// A second call does nothing while the loop task exists. Recovery comes first, so that leftovers
// are settled before a check or an install can start, and it is skipped when the bundle has no
// identifier.
void AppUpdater::start() {
    if (loopTask_.valid()) return;
    // What an install stopped half-way left beside this application is found again.
    if (auto id = platform::BundleFacts::at(running_).identifier()) installer_.recover(running_, *id);
    quitObserver_ = platform::Termination::observe([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->installOnQuit();
    });
    // The weak pointer and the clock are parameters, not captures: parameters are kept in the
    // coroutine's frame, while the lambda object is gone once this statement ends. The clock is
    // held by reference and has to outlive the task.
    loopTask_ = platform::spawn(loop_, [](std::weak_ptr<AppUpdater> weak, platform::Clock& clock) -> asio::awaitable<void> {
        if (!co_await clock.sleep(Duration(startDelaySeconds))) co_return;
        if (auto self = weak.lock()) co_await self->checkIfDue(true);
        for (;;) {
            if (!co_await clock.sleep(Duration(wakeSeconds))) co_return;
            // The strong reference lasts for one pass only, so the updater can be destroyed during
            // the sleep, and the task then ends at its next waking.
            auto self = weak.lock();
            if (!self) co_return;
            co_await self->checkIfDue(false);
        }
    }(weak_from_this(), clock_));
}

asio::awaitable<void> AppUpdater::checkIfDue(bool launching) {
    if (AppUpdates::isDue(url_, everyHours_, lastCheck_, clock_.now(), launching)) co_await checkNow();
}

// Does nothing while another check or an install is running. With a blank address it only records
// the off outcome.
asio::awaitable<void> AppUpdater::checkNow() {
    if (isOff()) {
        assign(outcome_, UpdateOutcome::off());
        co_return;
    }
    if (phase_.kind != Phase::Kind::idle) co_return;
    assign(phase_, Phase::checking());
    auto self = shared_from_this();
    auto result = co_await AppUpdates::check(url_, installedVersion_, kind_, *fetcher_);
    assign(phase_, Phase::idle());
    assign(outcome_, result);
    // A failed check leaves lastCheck_ and the stage alone, so a copy already staged stays usable
    // and the failure doesn't count as a check for the schedule.
    if (result.kind == UpdateOutcome::Kind::failed) co_return;
    auto now = clock_.now();
    assign(lastCheck_, std::optional<platform::Date>(now));
    settings_.setLastCheck(now);
    bringStageInLine(result);
}

// Work already underway for the offered version is kept. For another version the old copy is
// dropped and the stage starts again at found.
void AppUpdater::bringStageInLine(const UpdateOutcome& result) {
    if (result.kind == UpdateOutcome::Kind::available) {
        if (stage_.isUnderway(result.offer->version)) return;
        dropStaged();
        assign(stage_, UpdateStage::found(*result.offer));
        if (autoDownload_) startDownload();
        return;
    }
    // Without an offer, a release merely found or still downloading is forgotten, but a ready copy
    // is kept and can still be installed.
    if (stage_.kind == UpdateStage::Kind::found || stage_.kind == UpdateStage::Kind::downloading) {
        dropStaged();
        assign(stage_, UpdateStage::none());
    }
}

// Leaves stage_ as it is, so callers set it themselves. Raising the number disowns a running
// prepare: one begun as 5 finishes when the counter is 6 and no longer touches the stage.
void AppUpdater::dropStaged() {
    ++prepareNumber_;
    if (downloadTask_.valid()) {
        downloadTask_.cancel();
        downloadTask_ = platform::Task();
        // Wakes an install that is waiting for this download; it then sees that the task is gone.
        downloadEnded_->cancel();
    }
    if (staged_) {
        std::error_code ec;
        platform::removeTree(staged_->folder, ec);
        staged_.reset();
    }
}

void AppUpdater::startDownload() {
    if (downloadTask_.valid()) return;
    // The stage says "downloading" as soon as the download is asked for, not when its task first runs.
    auto begun = beginPrepare();
    if (!begun) return;
    downloadTask_ = platform::spawn(loop_, [](std::weak_ptr<AppUpdater> weak, Prepared begun) -> asio::awaitable<void> {
        if (auto self = weak.lock()) co_await self->finishPrepare(std::move(begun));
        if (auto self = weak.lock()) {
            // The task is ending by itself: let it go rather than cancel it.
            self->downloadTask_.detach();
            self->downloadTask_ = platform::Task();
            // Has to come after downloadTask_ is emptied, because the waiting install checks the
            // task again on waking and would otherwise go back to sleep.
            self->downloadEnded_->cancel();
        }
    }(weak_from_this(), std::move(*begun)));
}

asio::awaitable<void> AppUpdater::prepare() {
    if (auto begun = beginPrepare()) co_await finishPrepare(std::move(*begun));
}

// Begins only from found, and only while the last check still offers that version. The number
// returned is what finishPrepare compares to learn whether it was overtaken.
std::optional<AppUpdater::Prepared> AppUpdater::beginPrepare() {
    if (stage_.kind != UpdateStage::Kind::found) return std::nullopt;
    const UpdateOffer offer = *stage_.offer();
    if (outcome_.kind != UpdateOutcome::Kind::available || !sameVersion(outcome_.offer, offer)) return std::nullopt;
    assign(stage_, UpdateStage::downloading(offer));
    assign(stageProblem_, std::optional<std::string>());
    return Prepared{offer, ++prepareNumber_};
}

asio::awaitable<void> AppUpdater::finishPrepare(Prepared begun) {
    const UpdateOffer offer = std::move(begun.offer);
    const uint64_t number = begun.number;
    auto self = shared_from_this();
    auto result = co_await installer_.stage(offer, running_, installedVersion_, nullptr);
    // Checked after the wait, during which the address, the offer or the stage may have changed.
    // The number also catches a second prepare of the same version, which the version alone would
    // not.
    const bool stillOurs = number == prepareNumber_ && stage_.kind == UpdateStage::Kind::downloading &&
                           sameVersion(stage_.offer(), offer);
    if (result) {
        if (stillOurs) {
            staged_ = *result;
            assign(stage_, UpdateStage::ready(offer));
        } else if (!stage_.isUnderway(offer.version) && !(staged_ && staged_->folder == result->folder)) {
            // Unless a newer prepare of the same release works in that folder now.
            std::error_code ec;
            platform::removeTree(result->folder, ec);
        }
        co_return;
    }
    // A failure of an overtaken prepare is dropped silently, so that it can't reset the stage of
    // newer work.
    if (!stillOurs) co_return;
    assign(stage_, UpdateStage::found(offer));
    assign(stageProblem_, std::optional<std::string>(result.error().failure ? result.error().failure->words
                                                                            : "The update couldn't be downloaded just now."));
}

// The returned function may be called from any thread: it takes its number there and posts the
// display to the main loop. Each reporter counts from its own zero, so lines of one install don't
// hold back those of the next.
AppUpdater::Reporter AppUpdater::makeReporter() {
    auto order = std::make_shared<LineOrder>();
    auto life = platform::LoopLife::of(static_cast<asio::execution_context&>(loop_.context()));
    return [weak = weak_from_this(), order, life, executor = loop_.executor()](const std::string& line) {
        const int n = order->handIn();
        life->post(executor, [weak, order, n, line] {
            auto self = weak.lock();
            // A line that arrives once the phase is idle is dropped; otherwise it would show a
            // finished install as still running.
            if (!self || self->phase_.kind == Phase::Kind::idle) return;
            if (order->show(n)) self->assign(self->phase_, Phase::installing(line));
        });
    };
}

// Needs an available outcome and an idle phase. A reason to wait is shown like a failure, but the
// stage is left unchanged, so a ready copy survives it.
asio::awaitable<void> AppUpdater::install() {
    if (outcome_.kind != UpdateOutcome::Kind::available) co_return;
    if (phase_.kind != Phase::Kind::idle) co_return;
    const UpdateOffer offer = *outcome_.offer;
    if (auto reason = waitReason ? waitReason() : std::nullopt) {
        assign(installMessage_, reason);
        assign(installDetail_, std::optional<std::string>());
        assign(installFailed_, true);
        co_return;
    }
    auto self = shared_from_this();
    assign(installMessage_, std::optional<std::string>());
    assign(installDetail_, std::optional<std::string>());
    assign(installFailed_, false);
    assign(phase_, Phase::installing("Starting"));
    if (stage_.kind == UpdateStage::Kind::downloading) {
        // A custom installer isn't given the staged copy, so the running download is dropped
        // instead of waited for.
        if (customInstall) {
            dropStaged();
        } else if (downloadTask_.valid()) {
            assign(phase_, Phase::installing("Finishing the download"));
            auto ended = downloadEnded_;
            // With no real expiry the wait ends only by cancellation, which startDownload's task
            // and dropStaged both do. The resulting error is expected and ignored; the loop
            // condition decides whether the download is over.
            ended->expires_at(asio::steady_timer::time_point::max());
            while (downloadTask_.valid()) {
                std::error_code ignored;
                co_await ended->async_wait(asio::redirect_error(asio::use_awaitable, ignored));
            }
        }
    }
    assign(stage_, UpdateStage::installing(offer));
    auto reporter = makeReporter();

    if (customInstall) {
        auto done = co_await customInstall(offer, reporter);
        assign(phase_, Phase::idle());
        assign(installMessage_, std::optional<std::string>(done.text));
        assign(installFailed_, !done.ok);
        if (done.ok) {
            assign(outcome_, UpdateOutcome::upToDate(offer.version, offer.version));
            assign(stage_, UpdateStage::installed(offer));
            dropStaged();
            installer_.clearCache();
            if (done.relaunch) reopen(running_, offer.version);
        } else {
            // A copy that was ready before the custom install is still on disk, so the stage goes
            // back to ready and not to found.
            assign(stage_, staged_ ? UpdateStage::ready(offer) : UpdateStage::found(offer));
        }
        co_return;
    }

    // A staged copy of this very version is checked again and put in place. Otherwise, for
    // instance after the awaited download failed, the installer downloads and installs in one go.
    if (staged_ && staged_->offer.version == offer.version) {
        assign(phase_, Phase::installing("Replacing the app"));
        auto result = co_await installer_.apply(*staged_, running_, installedVersion_, reporter);
        finishInstall(offer, result);
    } else {
        auto result = co_await installer_.install(offer, running_, installedVersion_, reporter);
        finishInstall(offer, result);
    }
}

// Forgets the staged copy whatever the result, so after a failure the stage is found and a new
// attempt downloads again.
void AppUpdater::finishInstall(const UpdateOffer& offer, const platform::Result<Path, UpdateError>& result) {
    staged_.reset();
    if (result) {
        assign(phase_, Phase::idle());
        assign(installMessage_, std::optional<std::string>("Updated to " + offer.version + ". Reopening."));
        assign(outcome_, UpdateOutcome::upToDate(offer.version, offer.version));
        assign(stage_, UpdateStage::installed(offer));
        // Announced before reopening, because the default onInstalled may end the process and
        // nothing after it would run.
        if (handoff_) handoff_->announce(offer.version, offer.manifestURL);
        reopen(*result, offer.version);
        return;
    }
    assign(stage_, UpdateStage::found(offer));
    assign(phase_, Phase::idle());
    const auto& error = result.error();
    assign(installMessage_, std::optional<std::string>(
                                error.failure ? error.failure->words
                                              : "The update couldn't be installed and nothing was changed, so try again."));
    assign(installDetail_, error.failure ? error.failure->detail : std::optional<std::string>(error.description));
    assign(installFailed_, true);
}

// The first take clears an older record, so the second one reflects only what onInstalled did. If
// the relaunch failed, the process is still running and the user is asked to open the app by hand.
void AppUpdater::reopen(const Path& app, const std::string& version) {
    AppUpdateInstaller::takeLastRelaunch();
    if (onInstalled) onInstalled(app);
    if (AppUpdateInstaller::takeLastRelaunch() == AppUpdateInstaller::RelaunchRecord::failedToStart) {
        assign(installMessage_, std::optional<std::string>("Updated to " + version + ". Open the app again to use it."));
        assign(installFailed_, false);
    }
}

void AppUpdater::defaultOnInstalled(const Path& app) {
    // Exits only when the relaunch script has started, so a failure doesn't leave the user with no
    // running application.
    if (AppUpdateInstaller::relaunch(app, std::nullopt, relaunchShell) && exitProcess) exitProcess(0);
}

bool AppUpdater::installsOnQuit() const {
    return stage_.kind == UpdateStage::Kind::ready && phase_.kind == Phase::Kind::idle && !customInstall && staged_;
}

// Runs from the termination observer and does its work before returning, as a coroutine might not
// get to finish while the process ends. It doesn't reopen the application, since the user asked to
// quit.
void AppUpdater::installOnQuit() {
    if (!installsOnQuit()) return;
    const UpdateOffer offer = *stage_.offer();
    assign(stage_, UpdateStage::installing(offer));
    auto staged = std::move(*staged_);
    // Moving the value out leaves the optional engaged, so it has to be reset for staged_ to read
    // as empty.
    staged_.reset();
    // The copy may have waited on disk since it was staged, so the kept download is checked and
    // unpacked anew.
    auto result = installer_.applyNow(staged, running_, installedVersion_, true);
    if (!result) {
        assign(stage_, UpdateStage::found(offer));
        return;
    }
    assign(outcome_, UpdateOutcome::upToDate(offer.version, offer.version));
    assign(stage_, UpdateStage::installed(offer));
    if (handoff_) handoff_->announce(offer.version, offer.manifestURL);
}

// What came from the old address no longer counts, so the outcome, the staged copy and the
// messages are all cleared. Setting the same text again keeps them. No check is started here.
void AppUpdater::setUrl(std::string text) {
    if (text == url_) return;
    assign(url_, text);
    settings_.setUrl(text);
    addressChanged_ = true;
    assign(outcome_, UpdateOutcome::off());
    dropStaged();
    assign(stage_, UpdateStage::none());
    assign(stageProblem_, std::optional<std::string>());
    assign(installMessage_, std::optional<std::string>());
    assign(installDetail_, std::optional<std::string>());
    assign(installFailed_, false);
}

// The sleeping loop isn't woken; the new interval counts from its next waking.
void AppUpdater::setEveryHours(int64_t hours) {
    assign(everyHours_, hours);
    settings_.setEveryHours(hours);
}

bool AppUpdater::isOff() const {
    // An address made of blanks only counts as none.
    return platform::trimBlanks(url_).empty();
}

// Empty while a copy is ready, so this and readyOffer are never both set.
std::optional<UpdateOffer> AppUpdater::offer() const {
    if (stage_.kind == UpdateStage::Kind::ready) return std::nullopt;
    if (outcome_.kind == UpdateOutcome::Kind::available) return outcome_.offer;
    return std::nullopt;
}

std::optional<UpdateOffer> AppUpdater::readyOffer() const {
    if (stage_.kind == UpdateStage::Kind::ready) return stage_.offer();
    return std::nullopt;
}

// A missing address comes first, then a ready copy, and only then the last check's outcome, so a
// later failed check doesn't hide an update that is ready.
std::string AppUpdater::statusLine() const {
    if (isOff()) return "No update address is set, so Velto won't check for updates.";
    if (stage_.kind == UpdateStage::Kind::ready) return "Update " + stage_.offer()->version + " is ready. Restart to Update.";
    switch (outcome_.kind) {
        case UpdateOutcome::Kind::failed: return outcome_.text;
        case UpdateOutcome::Kind::off:
            if (!lastCheck_) return "Not checked yet";
            // Off at launch too: until this run checks, the last word is when an earlier run did.
            return addressChanged_ ? "Not checked since the address changed"
                                   : AppUpdates::lastCheckedWords(lastCheck_, clock_.now());
        case UpdateOutcome::Kind::available: return "Update available: " + outcome_.offer->version;
        case UpdateOutcome::Kind::upToDate: return "Up to date (" + outcome_.text + ")";
    }
    return "";
}

}  // namespace velto::kit
