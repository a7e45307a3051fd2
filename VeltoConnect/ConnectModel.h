#pragma once
// The application's one central model: it owns the feature models and the smaller models of what the
// connect folder says, and joins them where an operation needs more than one. Main loop only.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <asio/awaitable.hpp>

#include "Platform/dispatch/Task.h"
#include "VeltoConnect/AppNotes.h"
#include "VeltoConnect/ConnectEnvironment.h"
#include "VeltoConnect/ConnectKept.h"
#include "VeltoConnect/FolderReading.h"
#include "VeltoConnect/HomeSetup.h"
#include "VeltoConnect/Observed.h"
#include "VeltoConnect/Panel.h"
#include "VeltoConnect/Rechecks.h"
#include "VeltoConnect/SetupStep.h"
#include "VeltoConnect/StepPhases.h"

namespace velto::connect {

class ConnectModel : public Observed {
public:
    explicit ConnectModel(ConnectEnvironment environment);
    ~ConnectModel();
    ConnectModel(const ConnectModel&) = delete;
    ConnectModel& operator=(const ConnectModel&) = delete;

    const ConnectEnvironment& environment() const { return env_; }
    const std::filesystem::path& folder() const { return env_.folder; }

    // The feature models, made once and never replaced.
    HomeSetup& home() { return *home_; }
    const HomeSetup& home() const { return *home_; }
    ConnectKept& kept() { return *kept_; }

    // What the connect folder says.
    const Reading& reading() const { return folderReading_.reading(); }
    const std::set<std::string>& off() const { return folderReading_.off(); }
    const std::optional<UsageFile>& usage() const { return folderReading_.usage(); }
    const AppNotes& notes() const { return notes_; }
    // The last write of one of the application's own files failed.
    bool saveFailed() const { return saveFailed_; }

    // The set-up steps.
    const std::map<std::string, StepPhase>& phases() const { return steps_.phases(); }
    const std::optional<SetupStep>& failedStep() const { return steps_.failedStep(); }
    StepFacts stepFacts(platform::Date now) const;
    const std::optional<platform::Date>& asked() const { return rechecks_.asked(); }

    // The panel's words for now.
    Panel panel(platform::Date now) const;
    // The hub runs on this Mac (or, on the test desktop, VELTO_TEST_HOSTING says so).
    bool hubHere() const;

    // Writes "recheck" so the agents check again now, and wakes the look loop. A failed write shows
    // through `saveFailed` and isn't noted.
    void askRecheck();
    // Switches one share on or off in "shares.json", then looks at the folder again.
    void setShared(std::string_view name, bool on);
    // Writes "app.json"; a failure shows through `saveFailed`.
    void saveNotes();

    // Reads what changed in the folder off the main loop and applies it, unless a newer look started.
    asio::awaitable<void> look();
    // Starts a look and doesn't wait for it.
    void lookSoon();
    // Takes one read of the folder.
    void apply(ConnectFileBytes bytes);

    // The look loop's current wait, which an ask cuts short.
    void setLookSleep(platform::Task sleeper) { lookSleep_ = std::move(sleeper); }

private:
    void wakeLooks();

    ConnectEnvironment env_;

    // Feature models.
    std::unique_ptr<HomeSetup> home_;
    std::unique_ptr<ConnectKept> kept_;

    // Smaller models.
    FolderReading folderReading_;
    Rechecks rechecks_;
    StepPhases steps_;

    // Own fields.
    AppNotes notes_;
    bool saveFailed_ = false;
    platform::Task lookSleep_;

    // Tasks that outlive the model see it gone through this.
    std::shared_ptr<ConnectModel*> self_;
};

}  // namespace velto::connect
