/*
 * Runs a check for updates that the user asked for and tells how it went, through a dialog
 * function the caller supplies. The updater's outcome is turned into words and buttons, and the
 * user's choice then decides whether an install starts. Each dialog is awaited before the next
 * step, so the updater's state is read again after a wait instead of being carried over it.
 */
#include "VeltoKit/updater/UpdateCheckAlert.h"

#include "VeltoKit/updater/AppUpdater.h"

namespace velto::kit {

namespace {
const char* const checkLater = "Couldn't check for updates right now, and Velto will try again later.";
}

UpdateCheckWords UpdateCheckWords::of(const UpdateOutcome& outcome, const std::string& appName,
                                      const std::string& restartWords, bool ready) {
    switch (outcome.kind) {
        case UpdateOutcome::Kind::upToDate:
            return {"You're up to date", appName + " " + outcome.installed.value_or(outcome.text) + " is the newest version.",
                    false, false};
        case UpdateOutcome::Kind::available: {
            // An outcome of this kind must carry an offer, which is read here unchecked. The
            // restart words follow the notes after a blank line, or stand alone when there are no
            // notes.
            std::string body = outcome.offer->notes;
            if (!restartWords.empty()) body += (body.empty() ? "" : "\n\n") + restartWords;
            return {(ready ? "Update ready: " : "Update available: ") + outcome.offer->version, body, true, ready};
        }
        case UpdateOutcome::Kind::failed: return {"Couldn't check for updates", outcome.text, false, false};
        case UpdateOutcome::Kind::off:
            return {"Updates are turned off", "No update address is set, so " + appName + " can't look for updates.", false,
                    false};
    }
    return {};
}

// The accepting button must stay first, because show() takes index 0 as consent. The lone "OK"
// also has index 0, so show() asks offersInstall too.
std::vector<std::string> UpdateCheckWords::buttons() const {
    if (!offersInstall) return {"OK"};
    if (ready) return {"Restart to Update", "Later"};
    return {"Install", "Not Now"};
}

asio::awaitable<bool> UpdateCheckAlert::show(Show present, UpdateCheckWords words) {
    const int chosen = co_await present(words.title, words.body, words.buttons());
    co_return words.offersInstall && chosen == 0;
}

asio::awaitable<void> UpdateCheckAlert::run(AppUpdater& updater, std::string appName, std::string restartWords,
                                            platform::Clock& clock, Show present) {
    // Keeps the updater alive across the suspensions below, so it must already be owned by a
    // shared_ptr. The clock is only referenced and has to outlive the run.
    auto hold = updater.shared_from_this();
    if (updater.phase().kind == UpdaterPhase::Kind::installing) co_return;
    bool stillChecking = false;
    if (updater.phase().kind == UpdaterPhase::Kind::checking) {
        // The wait is bounded by pollRounds, so a check that hangs elsewhere can't hold back the
        // answer for good.
        for (int round = 0; round < pollRounds && updater.phase().kind == UpdaterPhase::Kind::checking; ++round)
            co_await clock.sleep(platform::Duration(pollSeconds));
        stillChecking = updater.phase().kind == UpdaterPhase::Kind::checking;
    }
    co_await updater.checkNow();
    // A check started elsewhere that still runs has no outcome yet; the last one would be stale.
    auto outcome = stillChecking || updater.phase().kind == UpdaterPhase::Kind::checking ? UpdateOutcome::failed(checkLater)
                                                                                         : updater.outcome();
    const bool ready = updater.stage().kind == UpdateStage::Kind::ready;
    const auto words = UpdateCheckWords::of(outcome, appName, restartWords, ready);
    if (!co_await show(present, words)) co_return;
    const std::vector<std::string> ok{"OK"};
    // waitReason may be unset. When it gives a reason, that is shown and the run ends without
    // installing, even though the user agreed.
    if (auto reason = updater.waitReason ? updater.waitReason() : std::nullopt) {
        const std::string title = "Install once the reply finishes";
        co_await present(title, *reason, ok);
        co_return;
    }
    co_await updater.install();
    // Without a message from the updater the run ends silently, whether or not the install failed.
    if (auto message = updater.installMessage()) {
        const std::string title = updater.installFailed() ? "Not installed" : "Installed";
        co_await present(title, *message, ok);
    }
}

}  // namespace velto::kit
