#pragma once
// The application's one central model: it owns the feature models and the smaller models of what the
// connect folder says, and joins them where an operation needs more than one. Main loop only.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <asio/awaitable.hpp>

#include "Platform/dispatch/Model.h"
#include "Platform/dispatch/Task.h"
#include "Platform/dispatch/WeakPtr.h"
#include "VeltoConnect/agents/ConnectAgent.h"
#include "VeltoConnect/agents/DesktopCan.h"
#include "VeltoConnect/agents/HealPlan.h"
#include "VeltoConnect/agents/LaunchAtLogin.h"
#include "VeltoConnect/agents/LoginModel.h"
#include "VeltoConnect/agents/Registrations.h"
#include "VeltoConnect/agents/Repairs.h"
#include "VeltoConnect/app/ConnectEnvironment.h"
#include "VeltoConnect/app/LaunchWindows.h"
#include "VeltoConnect/app/MenuBarMark.h"
#include "VeltoConnect/away/AwayModel.h"
#include "VeltoConnect/away/AwaySetup.h"
#include "VeltoConnect/connect/AppNotes.h"
#include "VeltoConnect/connect/FolderReading.h"
#include "VeltoConnect/connect/LookLoop.h"
#include "VeltoConnect/connect/Rechecks.h"
#include "VeltoConnect/home/ConnectKept.h"
#include "VeltoConnect/home/HomeSetup.h"
#include "VeltoConnect/panel/Panel.h"
#include "VeltoConnect/providers/FirstRunStep.h"
#include "VeltoConnect/providers/ProviderSetup.h"
#include "VeltoConnect/providers/ProvidersModel.h"
#include "VeltoConnect/providers/SetupStep.h"
#include "VeltoConnect/providers/SignInKind.h"
#include "VeltoConnect/providers/SignInSessions.h"
#include "VeltoConnect/providers/StepPhases.h"
#include "VeltoConnect/providers/TerminalSteps.h"
#include "VeltoConnect/updates/ConnectUpdates.h"

namespace velto::connect {

class AgentJobs;

class ConnectModel final : public platform::Model, public ProvidersModel, public AwayModel {
public:
    // Reads the connect folder: enough for the first picture.
    explicit ConnectModel(ConnectEnvironment environment);
    ~ConnectModel();
    // The running application's work (looks, registration, heal, the login item, updates), begun once the
    // first frame is on screen so that it never delays it. Once; later calls do nothing.
    void start();
    ConnectModel(const ConnectModel&) = delete;
    ConnectModel& operator=(const ConnectModel&) = delete;

    const ConnectEnvironment& environment() const { return env_; }
    ViewServices services() const override;
    const std::filesystem::path& folder() const { return env_.folder; }

    // The feature models, made once and never replaced.
    HomeSetup& home() { return *home_; }
    const HomeSetup& home() const { return *home_; }
    ConnectKept& kept() { return *kept_; }
    ProviderSetup& providers() override { return *providers_; }
    const ProviderSetup& providers() const override { return *providers_; }
    SignInSessions& signIn() override { return *signIn_; }
    const SignInSessions& signIn() const { return *signIn_; }
    AwaySetup& away() override { return *away_; }
    const AwaySetup& away() const override { return *away_; }

    // The app shell's windows: what the launch has opened, and the actions that open and close a window
    // by its id, set once the shell can (not observed).
    LaunchWindows windows;
    std::function<void(const std::string&)> openScene;
    std::function<void(const std::string&)> closeScene;
    // True while no tray item stands for the application, so its panel window is all there is of it.
    std::function<bool()> panelIsTheApplication;
    void openAwayWindow() override;
    // Opens the window and closes the launch's others; the panel stays while it is the application.
    void showOnly(const std::string& id);
    // A window closed: while the panel is the application, it comes back when another window goes, so
    // the application never runs with nothing on screen.
    void windowClosed(const std::string& id);

    // What the connect folder says.
    const Reading& reading() const { return folderReading_.reading(); }
    const std::set<std::string>& off() const { return folderReading_.off(); }
    const std::optional<UsageFile>& usage() const { return folderReading_.usage(); }
    bool usageUnreadable() const { return folderReading_.usageUnreadable(); }
    const AppNotes& notes() const { return notes_; }
    // The menu-bar label's symbol and percent, as of the last apply.
    Mark mark() const { return menuBar_.mark(); }
    const std::optional<std::string>& percent() const { return menuBar_.percent(); }
    const std::optional<std::string>& markWords() const { return menuBar_.words(); }
    // The last write of one of the application's own files failed.
    bool saveFailed() const { return saveFailed_; }

    // The set-up steps.
    const std::map<std::string, StepPhase>& phases() const { return steps_.phases(); }
    const std::optional<SetupStep>& failedStep() const override { return steps_.failedStep(); }
    const std::string& failedBot() const override { return steps_.failedBot(); }
    StepFacts stepFacts(platform::Date now) const;
    const std::optional<platform::Date>& asked() const { return rechecks_.asked(); }
    const std::map<std::string, std::filesystem::path>& markers() const { return terminal_.markers(); }
    const std::optional<FirstRunStep>& firstRun() const { return firstRun_; }
    void setFirstRun(std::optional<FirstRunStep> step) { assign(firstRun_, step); }

    // Runs a provider's step by its kind: a copy-only step goes on the clipboard, a sign-in the application
    // can run itself runs here, any other opens Terminal.
    void runStep(const SetupStep& step, const std::string& bot) override;
    void startSignIn(SignInKind kind, std::string command, const std::string& bot);
    void cancelSignIn(const std::string& bot) override;
    void signInInTerminal(const SetupStep& step, const std::string& bot) override;
    bool sendSignInCode(std::string_view code, const std::string& bot) override;
    void skipStep(const std::string& bot);
    void unskipStep(const std::string& bot);
    // Moves the first run along its steps; past the last it ends.
    void stepForward() override;
    void stepBack() override;
    void endFirstRun();

    // The panel's words for now.
    Panel panel(platform::Date now) const;
    // The hub runs on this Mac (or, on the test desktop, VELTO_TEST_HOSTING says so).
    bool hubHere() const;

    // Writes "recheck" so the agents check again now, and wakes the look loop. A failed write shows
    // through `saveFailed` and isn't noted.
    void askRecheck() override;
    // Switches one share on or off in "shares.json", then looks at the folder again.
    void setShared(std::string_view name, bool on) override;
    // Writes "app.json"; a failure shows through `saveFailed`.
    void saveNotes();

    // The panel, its notes and the update block; the login item, registration and repair models below
    // hold what they learn.
    ConnectUpdates& updates() { return *updates_; }
    const ConnectUpdates& updates() const { return *updates_; }
    LaunchAtLogin launch() const { return login_.launch(); }
    void setLaunch(LaunchAtLogin state) { login_.setLaunch(state); }
    bool launchFailed() const { return login_.launchFailed(); }
    void setLoginNeedsApplications(bool needs) { assign(loginNeedsApplications_, needs); }
    const std::optional<HealNote>& healNote() const { return repairs_.healNote(); }
    void setHealNote(std::optional<HealNote> note) { repairs_.setHealNote(std::move(note)); }
    const std::optional<CopyNotice>& copyNotice() const { return repairs_.copyNotice(); }
    void setCopyNotice(std::optional<CopyNotice> notice) { repairs_.setCopyNotice(std::move(notice)); }
    // Something of the application's own needs the user, whatever the connection says.
    bool needsAttention() const;
    // The hub runs here and the set-up tool is present.
    bool backupsApply() const;
    // A backup, or going back, through the set-up tool; refused while the home set-up or the updater is busy.
    void backUp();
    void goBack();
    // Takes the jobs of the notice's agents over for this copy, through a repair pass.
    void takeJobsOver(const CopyNotice& notice);
    void switchLoginItem(bool on) { login_.setLaunchAtLogin(on); }

    // Reads what changed in the folder off the main loop and applies it, unless a newer look started.
    asio::awaitable<void> look();
    // Starts a look and doesn't wait for it.
    void lookSoon();
    // Takes one read of the folder.
    void apply(ConnectFileBytes bytes);

    // The agents: their states after the last registration, and the check-and-repair passes.
    const AgentStates& agents() const { return registrations_.agents(); }
    // The first job in trouble; where Velto is set up here on a desktop without a user systemd, that.
    std::optional<std::string> jobsTrouble() const;
    // What this desktop can do, as every view words it.
    DesktopCan desktop() const;
    // The panel was shown: registers the agents, then looks at the folder, reads the backup facts again
    // (where backups apply and none is being made) and the login item.
    void panelAppeared();
    // This copy may not register because it doesn't run from the Applications folder.
    bool loginNeedsApplications() const { return loginNeedsApplications_; }
    LoginModel& login() { return login_; }
    const LoginModel& login() const { return login_; }
    Repairs& repairs() { return repairs_; }
    const Repairs& repairs() const { return repairs_; }
    // One registration run, after those asked for before it; nothing on the test desktop.
    asio::awaitable<void> registerAgents() { return registrations_.registerAgents(); }
    // One check-and-repair pass; returns at once while another runs.
    asio::awaitable<void> heal(AgentSet asked, AgentSet others, std::optional<std::string> ask);

    // The wait before the look loop's next look.
    platform::Duration nextLookDelay(platform::Date now) const;
    const LookLoop& looks() const { return looks_; }

private:
    void wakeLooks();
    void runInTerminal(const SetupStep& step, const std::string& bot);
    void signInEnded(int code, bool flag, const std::string& bot);
    // Settles the recheck ask and the phases the agents' new state answers.
    void settleSteps();
    // Moves the phases of terminal steps that ended or vanished.
    void settleTerminalSteps();
    // Records set-up progress in "setup.json" and mends a record an earlier run left under way.
    void startSetupRecord();
    // Picks the first run's screen from the notes and the first read.
    void startFirstRun();
    Registrations::Hooks registrationHooks();
    Repairs::Hooks repairHooks();
    // The work the model starts when it is made: pruning the steps folder, the registration loop and the
    // first check-and-repair pass.
    void startBackgroundWork();
    // Reads the login item again and, the first time, takes it when this copy may.
    void refreshAndTakeLogin();

    ConnectEnvironment env_;

    // Feature models.
    std::unique_ptr<HomeSetup> home_;
    std::unique_ptr<ConnectKept> kept_;
    std::unique_ptr<ProviderSetup> providers_;
    std::unique_ptr<SignInSessions> signIn_;
    std::unique_ptr<AwaySetup> away_;
    std::unique_ptr<ConnectUpdates> updates_;

    // Smaller models.
    FolderReading folderReading_;
    MenuBarMark menuBar_;
    Rechecks rechecks_;
    StepPhases steps_;
    TerminalSteps terminal_;
    std::unique_ptr<AgentJobs> jobs_;
    Registrations registrations_;
    Repairs repairs_;
    LoginModel login_;

    // Own fields.
    AppNotes notes_;
    bool saveFailed_ = false;
    std::optional<FirstRunStep> firstRun_;
    LookLoop looks_;
    bool loginNeedsApplications_ = false;
    // What the one question at start found; until it is answered, a user systemd is taken to be there.
    bool userSystemdAnswers_ = true;
    bool started_ = false;
    platform::WeakPtrFactory<ConnectModel> weak_{this};
};

}  // namespace velto::connect
