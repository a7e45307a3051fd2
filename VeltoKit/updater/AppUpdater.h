#pragma once
// The one object through which an application keeps itself current: the update address and schedule,
// checks on the schedule and on request, the found update's stage (found, downloading, ready,
// installing, installed), installs on request and at quit, and one status line. Main loop only.
// Made with std::make_shared: its loop, downloads and progress lines hold it weakly; a check, a prepare and
// an install under way hold it to their end, since each leaves files and settings to put in line.

#include <asio/awaitable.hpp>
#include <asio/steady_timer.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/defaults/UserDefaults.h"
#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Model.h"
#include "Platform/dispatch/Task.h"
#include "Platform/foundation/Termination.h"
#include "VeltoKit/updater/AppUpdateInstaller.h"
#include "VeltoKit/updater/UpdateHandoff.h"
#include "VeltoKit/updater/UpdateRecords.h"
#include "VeltoKit/updater/UpdateSettings.h"

namespace velto::kit {

// Its observers (`onChange`) are told after any value it shows changed.
class AppUpdater : public platform::Model, public std::enable_shared_from_this<AppUpdater> {
public:
    using Path = std::filesystem::path;
    using Phase = UpdaterPhase;
    using Reporter = std::function<void(const std::string& line)>;

    struct CustomResult {
        bool ok = false;
        std::string text;
        bool relaunch = false;
    };
    using CustomInstall = std::function<asio::awaitable<CustomResult>(UpdateOffer offer, Reporter progress)>;

    struct Setup {
        ReleaseFileKind kind = ReleaseFileKind::connect;
        Path running;
        std::optional<std::string> installedVersion;
        std::shared_ptr<platform::UserDefaults> defaults;
        std::optional<std::string> bundledAddress;
        // None: the companion app's updater of this process's own bundle announces to the standard file.
        std::optional<UpdateHandoff> handoff;
        std::shared_ptr<UpdateFetching> fetcher;
        std::shared_ptr<UpdateCommands> commands;
        Path cache;
        AppUpdateInstaller::Tools tools;
    };

    static constexpr double startDelaySeconds = 8;
    static constexpr double wakeSeconds = 1800;

    AppUpdater(platform::MainLoop& loop, platform::Clock& clock, Setup setup);
    ~AppUpdater();
    AppUpdater(const AppUpdater&) = delete;
    AppUpdater& operator=(const AppUpdater&) = delete;

    void start();
    asio::awaitable<void> checkIfDue(bool launching);
    asio::awaitable<void> checkNow();
    asio::awaitable<void> prepare();
    asio::awaitable<void> install();
    // Applies a ready update at once, without reopening; the application calls it while it terminates.
    void installOnQuit();
    // Whether installOnQuit would put an update in place now.
    bool installsOnQuit() const;

    ReleaseFileKind kind() const { return kind_; }
    const std::optional<std::string>& installedVersion() const { return installedVersion_; }
    const Path& running() const { return running_; }
    const AppUpdateInstaller& installer() const { return installer_; }
    const std::optional<UpdateHandoff>& handoff() const { return handoff_; }

    const UpdateOutcome& outcome() const { return outcome_; }
    const Phase& phase() const { return phase_; }
    const std::optional<platform::Date>& lastCheck() const { return lastCheck_; }
    const std::optional<std::string>& installMessage() const { return installMessage_; }
    const std::optional<std::string>& installDetail() const { return installDetail_; }
    bool installFailed() const { return installFailed_; }
    const UpdateStage& stage() const { return stage_; }
    const std::optional<std::string>& stageProblem() const { return stageProblem_; }
    bool autoDownload() const { return autoDownload_; }
    void setAutoDownload(bool on) { assign(autoDownload_, on); }
    const std::string& url() const { return url_; }
    void setUrl(std::string text);
    int64_t everyHours() const { return everyHours_; }
    void setEveryHours(int64_t hours);

    std::function<std::optional<std::string>()> waitReason;
    CustomInstall customInstall;
    std::function<void(const Path& installed)> onInstalled;
    // How the default onInstalled reopens and ends the process; tests replace them.
    std::string relaunchShell = "/bin/sh";
    std::function<void(int status)> exitProcess;

    bool isOff() const;
    std::optional<UpdateOffer> offer() const;
    std::optional<UpdateOffer> readyOffer() const;
    bool busy() const { return phase_.kind != Phase::Kind::idle; }
    std::string statusLine() const;

private:
    class LineOrder;

    void bringStageInLine(const UpdateOutcome& result);
    void dropStaged();
    void startDownload();
    struct Prepared {
        UpdateOffer offer;
        uint64_t number = 0;
    };
    std::optional<Prepared> beginPrepare();
    asio::awaitable<void> finishPrepare(Prepared begun);
    Reporter makeReporter();
    void reopen(const Path& app, const std::string& version);
    void defaultOnInstalled(const Path& app);
    void finishInstall(const UpdateOffer& offer, const platform::Result<Path, UpdateError>& result);

    platform::MainLoop& loop_;
    platform::Clock& clock_;
    ReleaseFileKind kind_;
    std::optional<std::string> installedVersion_;
    Path running_;
    UpdateSettings settings_;
    std::shared_ptr<UpdateFetching> fetcher_;
    AppUpdateInstaller installer_;
    UpdateOutcome outcome_ = UpdateOutcome::off();
    Phase phase_;
    std::optional<platform::Date> lastCheck_;
    bool addressChanged_ = false;  // in this run
    std::optional<std::string> installMessage_;
    std::optional<std::string> installDetail_;
    bool installFailed_ = false;
    UpdateStage stage_;
    std::optional<std::string> stageProblem_;
    bool autoDownload_ = true;
    platform::Task loopTask_;
    std::optional<AppUpdateInstaller::Staged> staged_;
    platform::Task downloadTask_;
    // Which prepare is the current one: a prepare whose number is passed (a newer one, or its download
    // dropped) leaves the stage and the staging folder alone when its result comes in.
    uint64_t prepareNumber_ = 0;
    platform::Termination::Observer quitObserver_;
    // Woken when the automatic download ends.
    std::shared_ptr<asio::steady_timer> downloadEnded_;
    std::optional<UpdateHandoff> handoff_;
    std::string url_;
    int64_t everyHours_ = 24;
};

}  // namespace velto::kit
