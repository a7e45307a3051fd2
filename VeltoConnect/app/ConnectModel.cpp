/*
 * Joins the parts behind the application's windows. A look reads the connect folder on the pool,
 * and apply() takes the bytes on the loop, settles the steps they decide and refreshes the
 * menu-bar label; changes in the parts are passed on as this model's own. Notes are changed in
 * memory, announced and then saved. The constructor makes the first read and picks the first-run
 * step, and start() then begins the repeated looks and the background work. Spawned tasks hold a
 * weak pointer and test it before they use the model again after a wait.
 */
#include "VeltoConnect/app/ConnectModel.h"

#include "Platform/foundation/AtomicFile.h"
#include "Platform/foundation/BundleFacts.h"
#include "VeltoConnect/agents/AgentJobs.h"
#include "VeltoConnect/agents/AgentRegistration.h"
#include "VeltoConnect/agents/RepairPass.h"
#include "VeltoConnect/app/StartChecks.h"
#include "VeltoConnect/connect/ConnectDesktop.h"
#include "VeltoConnect/connect/ConnectWrites.h"
#include "VeltoConnect/home/MainApp.h"

#include <unistd.h>

#include <algorithm>

namespace velto::connect {

namespace fs = std::filesystem;

namespace {

// A missing app.json and one that doesn't decode both give default notes, so the caller can't tell
// a first launch from a damaged file.
AppNotes readNotes(const fs::path& folder) {
    auto bytes = platform::readFile(folder / "app.json");
    if (!bytes) return AppNotes();
    auto notes = AppNotes::decode(*bytes);
    return notes ? std::move(notes).value() : AppNotes();
}

}  // namespace

// The parts are made from env_, not from the moved-from parameter, so env_ has to be declared
// before them. The hooks are built while some members may not exist yet: building them may read
// only env_, and the rest is reached when they are called.
ConnectModel::ConnectModel(ConnectEnvironment environment)
    : env_(std::move(environment)),
      home_(std::make_unique<HomeSetup>(env_.loop, env_.clock, env_.setupTool, env_.home, env_.environment)),
      kept_(std::make_unique<ConnectKept>(env_.loop, env_.environment)),
      providers_(std::make_unique<ProviderSetup>(env_.loop, env_.clock, env_.pool, env_.environment, env_.folder)),
      signIn_(std::make_unique<SignInSessions>(env_.loop, env_.clock, env_.signInHosts)),
      away_(std::make_unique<AwaySetup>(env_.loop, env_.clock, awaySetupToolURL(env_.environment, env_.setupTool),
                                        env_.environment)),
      updates_(ConnectUpdates::make(env_.loop, env_.clock, env_.environment)),
      rechecks_(env_.clock, env_.folder),
      terminal_(TerminalSteps::Setup{env_.workspace, env_.pool, env_.clock, env_.steps, env_.environment,
                                     env_.terminalScript,
                                     env_.botDesktop && switchOn(env_.environment, "VELTO_TEST_NO_TERMINAL")}),
      jobs_(env_.agents ? std::make_unique<AgentJobs>(*env_.agents, env_.clock, env_.pool) : nullptr),
      registrations_(env_.loop, env_.clock, registrationHooks()),
      repairs_(env_.loop, env_.clock, env_.folder, repairHooks()),
      login_(platform::LoginItem(platform::LoginItem::entryIn(env_.environment, AgentRegistration::defaultBundleID),
                                 platform::executablePath(::getpid()).value_or("")),
             env_.agents, env_.botDesktop),
      notes_(readNotes(env_.folder)),
      looks_(env_.loop, env_.clock, env_.folder,
             LookLoop::Hooks{[this] { return nextLookDelay(env_.clock.now()); }, [this] { return look(); }}) {
    for (platform::Model* part :
         std::initializer_list<platform::Model*>{&folderReading_, &menuBar_, &rechecks_, &steps_, &terminal_,
                                                 &registrations_, &repairs_, &login_, providers_.get(), signIn_.get(),
                                                 away_.get()})
        part->onChange([this] { changed(); });
    startSetupRecord();
    // Known before the first layout, so that the window shows its notes from its first frame on rather
    // than changing its height once it is on screen.
    if (env_.agents) {
        auto reason = env_.agents->reasonNotToRegister();
        // The case is told by the opening words of the reason, so rewording that text in the
        // registration would switch off both this note and the demand to move.
        assign(loginNeedsApplications_, reason && reason->starts_with("it runs from"));
        home_->setMustMove(loginNeedsApplications_);
    }
    // This first read is made directly rather than on the pool, because startFirstRun chooses its
    // step from the reading.
    apply(env_.readFolder(env_.folder, ConnectFileBytes()));
    startFirstRun();
    updates_->onChange([this] { changed(); });
}

void ConnectModel::start() {
    // A second call does nothing, so the looks, the hooks and the first repair pass are begun
    // once.
    if (started_) return;
    started_ = true;
    looks_.start();
    startBackgroundWork();
    // Last: the updater starts, and an install waits while the panel's words say a reply runs.
    updates_->start(*home_, [this] { return panel(env_.clock.now()).running; });
}

// Saves each progress report of a set-up, and mends the record an earlier run left. The callback
// has its own copy of the folder. A missing or undecodable setup.json goes to cutOffSetup as no
// record, and the file is rewritten only when that gives one back.
void ConnectModel::startSetupRecord() {
    home_->onProgress = [folder = env_.folder](const SetupProgress& progress) { (void)writeSetupProgress(progress, folder); };
    std::optional<SetupProgress> last;
    if (auto bytes = platform::readFile(env_.folder / "setup.json"))
        if (auto decoded = SetupProgress::decode(*bytes)) last = std::move(decoded).value();
    if (auto mended = cutOffSetup(last, ::getpid(), env_.clock.now())) (void)writeSetupProgress(*mended, env_.folder);
}

void ConnectModel::startFirstRun() {
    std::optional<std::string> test;
    if (env_.botDesktop)
        if (auto it = env_.environment.find("VELTO_TEST_FIRST_RUN"); it != env_.environment.end()) test = it->second;
    const FirstRunStart start = firstRunAtStart(test, notes_, reading(), home_->canSetUp(), env_.clock.now());
    if (start.works) {
        // endFirstRun has already saved the notes once; loginTaken is set after it, so it needs
        // the second save.
        endFirstRun();
        notes_.loginTaken = true;
        changed();
        saveNotes();
        return;
    }
    setFirstRun(start.step);
    if (start.begins) {
        // Saved at once rather than at the end, so that the next launch finds it in the notes even
        // if this one is cut short.
        notes_.firstRunBegan = true;
        changed();
        saveNotes();
    }
}

ConnectModel::~ConnectModel() = default;

StepFacts ConnectModel::stepFacts(platform::Date now) const {
    return StepFacts{std::set<std::string>(notes_.skipped.begin(), notes_.skipped.end()), steps_.phases(),
                     rechecks_.asking(), rechecks_.askingLong(now)};
}

Panel ConnectModel::panel(platform::Date now) const {
    Panel panel = Panel::make(reading(), PanelFacts{off(), now, stepFacts(now)});
    // Velto is set up here but its jobs never ran, so no state came: it isn't running, rather than not set up,
    // whether they couldn't run or there were none to start.
    if (panel.health == Health::notSetUp && home_->installed() != HomeInstall::none &&
        (jobsTrouble() || noJobStarted(agents()))) {
        panel.health = Health::notRunning;
        panel.line = "Velto on this computer isn't running";
    }
    return panel;
}

std::optional<std::string> ConnectModel::jobsTrouble() const {
    // A missing service manager is told before the state of single jobs, and only where Velto is
    // installed.
    if (!userSystemdAnswers_ && home_->installed() != HomeInstall::none) return std::string(noUserSystemd);
    // The qualifier is needed: the bare name would find this member function, which takes no
    // argument.
    return connect::jobsTrouble(agents());
}

// Either the question asked at start or one agent's state is enough to say that there is no
// service manager. While panelIsTheApplication isn't set, the second value is true.
DesktopCan ConnectModel::desktop() const {
    const AgentStates& states = agents();
    const bool registrationFoundNone = std::any_of(states.begin(), states.end(), [](const auto& agent) {
        return agent.second == AgentState::noServiceManager;
    });
    return DesktopCan{userSystemdAnswers_ && !registrationFoundNone,
                      !panelIsTheApplication || !panelIsTheApplication()};
}

bool ConnectModel::hubHere() const {
    if (home_->installed() == HomeInstall::hub) return true;
    return env_.botDesktop && switchOn(env_.environment, "VELTO_TEST_HOSTING");
}

// A failed ask shows as a failed save and doesn't wake the looks; a later ask that succeeds clears
// the mark.
void ConnectModel::askRecheck() {
    if (!rechecks_.ask()) {
        assign(saveFailed_, true);
        return;
    }
    assign(saveFailed_, false);
    wakeLooks();
}

void ConnectModel::wakeLooks() { looks_.wake(); }

platform::Duration ConnectModel::nextLookDelay(platform::Date now) const {
    // Terminal markers and sign-in sessions both count, since either can end without anything
    // being pressed here.
    const bool open = !terminal_.markers().empty() || !signIn_->sessions().empty();
    return connect::nextLookDelay(LookPace{open, rechecks_.sinceAsked()}, reading(), now);
}

void ConnectModel::setShared(std::string_view name, bool on) {
    // writeShares takes the opposite sense, so switching on passes false. Nothing shown is changed
    // here: the look that follows reads back what the folder really holds.
    assign(saveFailed_, !writeShares(name, !on, env_.folder));
    lookSoon();
}

void ConnectModel::saveNotes() {
    (void)makePrivateFolder(env_.folder);
    // Assigned on success too, so a good save clears the mark of an earlier failure.
    assign(saveFailed_, !writeAppNotes(notes_, env_.folder));
}

asio::awaitable<void> ConnectModel::look() {
    auto self = weak_.weak();
    // Looks can overlap, so each has a number: with 4 and 5 both reading, a result is applied only
    // if latest() still accepts its number.
    const auto number = folderReading_.startLook();
    // Named first: gcc 12 mishandles a capturing lambda made inside the co_await.
    auto read = [reader = env_.readFolder, folder = env_.folder, before = folderReading_.bytes()] {
        // Runs on a pool thread and so works on copies, without touching the model, which may
        // change or go away meanwhile.
        return reader(folder, before);
    };
    ConnectFileBytes after = co_await env_.pool.run(std::move(read));
    if (!self || !folderReading_.latest(number)) co_return;
    apply(std::move(after));
}

void ConnectModel::lookSoon() { looks_.lookSoon(); }

// The order matters: the reading comes first because everything after it reads from it, and the
// label last because panel() takes in the step phases that settleSteps has just changed.
void ConnectModel::apply(ConnectFileBytes bytes) {
    folderReading_.apply(std::move(bytes));
    settleSteps();
    if (env_.agents) repairs_.checkHealAsk(folderReading_.bytes().healAsk);
    menuBar_.update(panel(env_.clock.now()).health, menuBarPercent(usage(), env_.clock.now()));
}

Registrations::Hooks ConnectModel::registrationHooks() {
    Registrations::Hooks hooks;
    // Without agents, or on the test desktop, this hook stays unset. It holds its own share of the
    // agents, so they live as long as it does.
    if (env_.agents && !env_.botDesktop) hooks.registerAgents = [agents = env_.agents] { return agents->registerAgents(); };
    hooks.answered = [this](const AgentStates& answer) {
        // The label follows the jobs too: a Velto here whose jobs can't run isn't running.
        menuBar_.update(panel(env_.clock.now()).health, menuBarPercent(usage(), env_.clock.now()));
        // jobsWorked only ever goes from false to true here; the repairs read it through their
        // hook.
        if (!jobsNowWork(notes_.welcomed, notes_.jobsWorked, answer)) return;
        notes_.jobsWorked = true;
        changed();
        saveNotes();
    };
    return hooks;
}

Repairs::Hooks ConnectModel::repairHooks() {
    return Repairs::Hooks{
        [this](AgentSet asked, AgentSet others) -> asio::awaitable<RepairOutcome> {
            // jobs_ exists exactly when env_.agents does, so this test also covers the use of
            // jobs_ in the next step.
            if (!env_.agents) co_return RepairOutcome{};
            co_return co_await repairJobs(*env_.agents, std::move(asked), std::move(others), jobs_->tools());
        },
        [this] { return registrations_.registerAgents(); },
        [this] { return notes_.jobsWorked; },
        [this] { return env_.agents ? env_.agents->bundledAgentLabels() : AgentLabels{}; }};
}

asio::awaitable<void> ConnectModel::heal(AgentSet asked, AgentSet others, std::optional<std::string> ask) {
    return repairs_.heal(std::move(asked), std::move(others), std::move(ask));
}

void ConnectModel::takeJobsOver(const CopyNotice& notice) {
    // The lambda captures nothing and takes the weak pointer and the set as parameters: parameters
    // are copied into the coroutine's frame, while captures would be gone with the lambda when it
    // resumes. The other spawned tasks follow the same rule.
    auto pass = [](platform::WeakPtr<ConnectModel> self, AgentSet others) -> asio::awaitable<void> {
        if (self) co_await self->heal({}, std::move(others), std::nullopt);
    };
    platform::spawn(env_.loop, pass(weak_.weak(), notice.agents)).detach();
}

void ConnectModel::panelAppeared() {
    updates_->panelAppeared();
    registrations_.registerSoon();
    lookSoon();
    if (backupsApply() && !kept_->doing()) {
        auto facts = [](platform::WeakPtr<ConnectModel> self, fs::path tool) -> asio::awaitable<void> {
            if (self) co_await self->kept_->refresh(std::move(tool));
        };
        // The launcher can be dereferenced because backupsApply has just found it set; the task
        // gets its own copy of the path.
        platform::spawn(env_.loop, facts(weak_.weak(), *home_->launcher())).detach();
    }
    auto refresh = [](platform::WeakPtr<ConnectModel> self) -> asio::awaitable<void> {
        if (self) co_await self->login_.refresh();
    };
    platform::spawn(env_.loop, refresh(weak_.weak())).detach();
}

// Runs at start and again when the first run reaches its launch step. The model may go away during
// the refresh, so the pointer is tested again after it. Notes are saved only when the login was
// taken now and not noted before.
void ConnectModel::refreshAndTakeLogin() {
    auto task = [](platform::WeakPtr<ConnectModel> self) -> asio::awaitable<void> {
        if (!self) co_return;
        co_await self->login_.refresh();
        if (!self) co_return;
        ConnectModel& m = *self;
        if (m.login_.takeAtStart(m.notes_.loginTaken) && !m.notes_.loginTaken) {
            m.notes_.loginTaken = true;
            m.changed();
            m.saveNotes();
        }
    };
    platform::spawn(env_.loop, task(weak_.weak())).detach();
}

void ConnectModel::startBackgroundWork() {
    platform::WeakPtr<ConnectModel> self = weak_.weak();
    home_->onFinished = [self] {
        if (self) self->registrations_.registerSoon();
    };
    // A hub just set up or joined: the set-up windows have done their work. Without a tray item the panel
    // is the application, so it shows rather than leaving nothing on screen.
    home_->onReady = [self] {
        for (const std::string window : {"welcome", "panel", "away"}) {
            // Taken anew for each window, since opening or closing one runs outside code that may
            // end the model.
            auto model = self;
            if (!model) return;
            ConnectModel& m = *model;
            if (window == "panel" && m.panelIsTheApplication && m.panelIsTheApplication()) {
                if (m.openScene) m.openScene(window);
            } else if (m.closeScene) {
                m.closeScene(window);
            }
        }
    };
    // The limit is 86400 s, one day. The folder and the time are copied, so the pool thread
    // doesn't reach into the model.
    env_.pool.post([steps = env_.steps, now = env_.clock.now()] { pruneSteps(steps, now, platform::Duration(86400)); });
    refreshAndTakeLogin();
    registrations_.keepRegistering();
    // The two tasks below need the agents, and the test desktop gets neither the question to the
    // service manager nor the first repair pass.
    if (env_.botDesktop || !env_.agents) return;
    auto askDesktop = [](platform::WeakPtr<ConnectModel> self, platform::SystemctlRun systemctl) -> asio::awaitable<void> {
        const bool answers = co_await platform::serviceManagerAnswers(systemctl);
        // This value reaches panel() through jobsTrouble, so the label is worked out anew once it
        // is assigned.
        if (!self || !self->assign(self->userSystemdAnswers_, answers)) co_return;
        // A Velto set up here on a desktop without one isn't running: the label says so too.
        self->menuBar_.update(self->panel(self->env_.clock.now()).health, menuBarPercent(self->usage(), self->env_.clock.now()));
    };
    platform::spawn(env_.loop, askDesktop(weak_.weak(), env_.agents->setup().systemctl)).detach();
    auto firstPass = [](platform::WeakPtr<ConnectModel> self) -> asio::awaitable<void> {
        if (self) co_await self->heal({}, {}, std::nullopt);
    };
    platform::spawn(env_.loop, firstPass(weak_.weak())).detach();
}

// Compares the phases with the state last read. Without a state nothing is settled, terminal
// markers included; they wait for a later look.
void ConnectModel::settleSteps() {
    const ConnectState* s = reading().stateIfAny();
    if (!s) return;
    rechecks_.settle(*s);
    settleTerminalSteps();
    // A copy, because the loop removes and sets phases as it goes.
    const auto phases = steps_.phases();
    for (const auto& [bot, phase] : phases) {
        // A running step is ended by its marker, even if the bot already reads as ready.
        if (phase.is(StepPhase::Kind::running)) continue;
        auto it = std::find_if(s->bots.begin(), s->bots.end(), [&](const ConnectState::Bot& b) { return b.id == bot; });
        if (it == s->bots.end()) continue;
        // Ready clears a failed, refused or unconfirmed phase too, not just one being confirmed; a
        // sign-in still open is cancelled first.
        if (botStatus(*it) == BotStatus::ready) {
            if (phase.is(StepPhase::Kind::signingIn)) signIn_->cancel(bot);
            steps_.remove(bot);
        } else if (phase.is(StepPhase::Kind::confirming) && !rechecks_.asked() && it->checking != true) {
            // No recheck is outstanding and the bot isn't being checked, where an absent value
            // counts as not being checked, yet it isn't ready: the success wasn't borne out.
            steps_.set(bot, StepPhase::unconfirmed());
        }
    }
}

// Picks one of three ways: the clipboard for a copy-only step, the application itself for a
// sign-in that signInCommand recognises, and a terminal for the rest, unrecognised sign-ins
// included.
void ConnectModel::runStep(const SetupStep& step, const std::string& bot) {
    if (step.kind == SetupStep::Kind::copyOnly) {
        env_.clipboard.setText(step.command);
        return;
    }
    if (step.kind == SetupStep::Kind::signIn)
        if (auto inApp = signInCommand(bot, step.command)) {
            std::string command = inApp->command;
            if (env_.botDesktop)
                if (auto test = env_.environment.find("VELTO_TEST_SIGNIN_COMMAND"); test != env_.environment.end())
                    command = test->second;
            startSignIn(inApp->kind, std::move(command), bot);
            return;
        }
    runInTerminal(step, bot);
}

void ConnectModel::runInTerminal(const SetupStep& step, const std::string& bot) {
    switch (terminal_.start(step, bot, steps_.is(bot, StepPhase::Kind::running))) {
        case TerminalSteps::Start::started:
            steps_.set(bot, StepPhase::running());
            steps_.setFailedStep(std::nullopt);
            wakeLooks();
            break;
        case TerminalSteps::Start::stillRunning: break;
        // The phase the bot had stays here, whereas a terminal that didn't open also clears it.
        case TerminalSteps::Start::notWritten: steps_.setFailedStep(step, bot); break;
        case TerminalSteps::Start::notOpened:
            steps_.setFailedStep(step, bot);
            steps_.remove(bot);
            break;
    }
}

// Status 0 only leads to confirming, since settleSteps waits for the state to say ready; status 3
// becomes failed with 3. Each ended step asks for a recheck.
void ConnectModel::settleTerminalSteps() {
    for (const auto& ended : terminal_.takeFinished()) {
        // A status that doesn't read may be a script cut off while writing it: not taken as success.
        if (!ended.status)
            steps_.set(ended.bot, StepPhase::unconfirmed());
        else
            steps_.set(ended.bot, *ended.status == 0 ? StepPhase::confirming() : StepPhase::failed(*ended.status));
        askRecheck();
    }
    // Comes after the finished steps: those have just left the running phase, so a step whose
    // marker was read isn't also taken as vanished.
    for (const auto& bot : terminal_.takeVanished([this](const std::string& b) { return steps_.is(b, StepPhase::Kind::running); }))
        steps_.set(bot, StepPhase::unconfirmed());
}

void ConnectModel::startSignIn(SignInKind kind, std::string command, const std::string& bot) {
    if (steps_.is(bot, StepPhase::Kind::signingIn)) return;
    // The bot's id serves as its name when no state has been read or the state doesn't list it.
    std::string name = bot;
    if (const ConnectState* s = reading().stateIfAny()) {
        auto it = std::find_if(s->bots.begin(), s->bots.end(), [&](const ConnectState::Bot& b) { return b.id == bot; });
        if (it != s->bots.end()) name = it->name;
    }
    // Set before the sign-in starts: its end replaces this phase, and setting it afterwards could
    // overwrite an early outcome.
    steps_.set(bot, StepPhase::signingIn());
    steps_.setFailedStep(std::nullopt);
    wakeLooks();
    platform::WeakPtr<ConnectModel> self = weak_.weak();
    signIn_->start(kind, std::move(command), bot, std::move(name), env_.environment, [self, bot](int code, bool flag) {
        if (self) self->signInEnded(code, flag, bot);
    });
}

// With the flag set, 0 leads to confirming and a recheck, 1 clears the phase and 2 means a refused
// code. Any other code, and any code without the flag, is a failure: 0 without the flag gives
// signInFailed with 0.
void ConnectModel::signInEnded(int code, bool flag, const std::string& bot) {
    if (flag && code == 0) {
        steps_.set(bot, StepPhase::confirming());
        askRecheck();
    } else if (flag && code == 1) {
        // Tested first because signInInTerminal cancels and then starts a terminal step, whose
        // running phase a late end must not remove.
        if (steps_.is(bot, StepPhase::Kind::signingIn)) steps_.remove(bot);
    } else if (flag && code == 2) {
        steps_.set(bot, StepPhase::codeRefused());
    } else {
        steps_.set(bot, StepPhase::signInFailed(code));
    }
}

void ConnectModel::cancelSignIn(const std::string& bot) {
    signIn_->cancel(bot);
    if (steps_.is(bot, StepPhase::Kind::signingIn)) steps_.remove(bot);
}

void ConnectModel::signInInTerminal(const SetupStep& step, const std::string& bot) {
    cancelSignIn(bot);
    runInTerminal(step, bot);
}

bool ConnectModel::sendSignInCode(std::string_view code, const std::string& bot) { return signIn_->sendCode(code, bot); }

void ConnectModel::skipStep(const std::string& bot) {
    // Removed before it is added, so a bot stands in the list once, at the end: skipping a in a, b
    // gives b, a.
    std::erase(notes_.skipped, bot);
    notes_.skipped.push_back(bot);
    changed();
    signIn_->cancel(bot);
    steps_.remove(bot);
    saveNotes();
}

void ConnectModel::unskipStep(const std::string& bot) {
    std::erase(notes_.skipped, bot);
    changed();
    saveNotes();
}

ViewServices ConnectModel::services() const {
    return {env_.loop, env_.clock, env_.workspace, env_.clipboard, env_.environment, env_.botDesktop};
}

void ConnectModel::openAwayWindow() {
    if (!openScene) {
        // Until the window actions are set, the wish is kept as one for the panel, not for the
        // away window.
        windows.panelWaiting = true;
        return;
    }
    showOnly("away");
}

// Closes the other windows and then opens the one named. Where the panel is the application it
// stays open, whichever window is asked for.
void ConnectModel::showOnly(const std::string& id) {
    const bool keepPanel = panelIsTheApplication && panelIsTheApplication();
    for (const auto& other : LaunchWindows::others(id))
        if (closeScene && !(keepPanel && other == "panel")) closeScene(other);
    if (openScene) openScene(id);
}

void ConnectModel::windowClosed(const std::string& id) {
    // Where the panel is the application, closing another window brings it back so that something
    // stays on screen. Closing the panel itself isn't answered, or it would reopen at once.
    if (id == "panel" || !openScene || !panelIsTheApplication || !panelIsTheApplication()) return;
    openScene("panel");
}

void ConnectModel::stepBack() {
    if (!firstRun_) return;
    // The list depends on whether a hub is here, which can change during the first run, so it is
    // made anew. At the first step, or at one no longer listed, nothing happens.
    const auto steps = firstRunSteps(hubHere());
    auto it = std::find(steps.begin(), steps.end(), *firstRun_);
    if (it != steps.end() && it != steps.begin()) setFirstRun(*std::prev(it));
}

void ConnectModel::stepForward() {
    if (firstRun_) {
        const auto steps = firstRunSteps(hubHere());
        auto it = std::find(steps.begin(), steps.end(), *firstRun_);
        if (it != steps.end() && std::next(it) != steps.end()) {
            setFirstRun(*std::next(it));
            if (*firstRun_ == FirstRunStep::launch) refreshAndTakeLogin();
            return;
        }
    }
    // Reached from the last step, from a step no longer listed, or with no first run under way.
    endFirstRun();
    if (home_->installed() != HomeInstall::none && !env_.botDesktop) openMainApp(env_.workspace);
}

void ConnectModel::endFirstRun() {
    setFirstRun(std::nullopt);
    notes_.welcomed = true;
    changed();
    saveNotes();
}

bool ConnectModel::needsAttention() const {
    // The note about moving counts only while the set-up isn't itself asking for the move, and a
    // repair note only when it reports a failure.
    return (loginNeedsApplications_ && !home_->mustMove()) || jobsTrouble() || copyNotice() || saveFailed_ ||
           (healNote() && !healNote()->ok);
}

// The launcher is part of the condition because panelAppeared dereferences it on the strength of
// this answer.
bool ConnectModel::backupsApply() const { return hubHere() && home_->launcher().has_value(); }

// Here and in goBack, the second argument says whether a set-up or an update is at work. The
// launcher goes along as an optional, not checked here.
void ConnectModel::backUp() { kept_->backUp(home_->launcher(), home_->busy().has_value() || updates_->updater().busy()); }

void ConnectModel::goBack() { kept_->goBack(home_->launcher(), home_->busy().has_value() || updates_->updater().busy()); }

}  // namespace velto::connect
