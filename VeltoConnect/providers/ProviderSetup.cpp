/*
 * Keeps what this application itself knows about each provider between the agents' reports: picks
 * and asks, install runs, programs found on the computer, and whether Terminal finds them. It sits
 * in maps keyed by provider id, and setEntry and removeEntry call changed() when an entry really
 * changes. context and run hand copies of this state to the row, while settle drops a pick or an
 * ask once the agents' lines carry it. The longer work runs in coroutines, which test a weak
 * pointer after a wait before they touch members again.
 */
#include "VeltoConnect/providers/ProviderSetup.h"

#include "Platform/dispatch/Task.h"
#include "Platform/foundation/Date.h"
#include "Platform/log/Logger.h"
#include "VeltoConnect/connect/ConnectWrites.h"
#include "VeltoConnect/runner/Runner.h"
#include "VeltoConnect/home/HomeSetup.h"
#include "VeltoConnect/providers/Installer.h"
#include "VeltoConnect/providers/ProgramSearch.h"
#include "VeltoConnect/providers/TerminalLine.h"

namespace velto::connect {

using std::string;

std::string_view name(ProviderChoice choice) { return choice == ProviderChoice::ownCopy ? "ownCopy" : "computer"; }

// These words are what gets saved, and providerChoiceFrom reads the same two, so both have to
// change together.
std::string_view modeWord(ProviderChoice choice) { return choice == ProviderChoice::ownCopy ? "separate" : "linked"; }

// A pick made here comes first. Without one, no mode or "separate" means the own copy, "linked"
// means the computer's copy only if takeLinked allows it, and any other word means the computer's
// copy.
ProviderChoice providerChoiceFrom(std::optional<ProviderChoice> picked, const std::optional<string>& mode,
                                  bool takeLinked) {
    if (picked) return *picked;
    if (!mode || *mode == "separate") return ProviderChoice::ownCopy;
    if (*mode == "linked") return takeLinked ? ProviderChoice::computer : ProviderChoice::ownCopy;
    return ProviderChoice::computer;
}

std::string_view name(TerminalState state) {
    switch (state) {
        case TerminalState::works: return "works";
        case TerminalState::needsFix: return "needsFix";
        case TerminalState::asking: return "asking";
        case TerminalState::failed: return "failed";
    }
    return "needsFix";
}

string FoundProgram::caption() const {
    return version ? "Found on this computer · version " + *version : string("Found on this computer");
}

// home_ is worked out from the member environment_, because the parameter has been moved from by
// then. So environment_ must be declared before home_ in the class.
ProviderSetup::ProviderSetup(platform::MainLoop& loop, platform::Clock& clock, platform::BackgroundPool& pool,
                             platform::Environment environment, std::filesystem::path folder)
    : loop_(loop),
      clock_(clock),
      pool_(pool),
      environment_(std::move(environment)),
      folder_(std::move(folder)),
      home_(homeFolderURL(environment_).string()) {
    auto shell = environment_.find("SHELL");
    shell_ = shell != environment_.end() ? shell->second : "/bin/zsh";
}

ProviderSetup::~ProviderSetup() = default;

template <class K, class V>
void ProviderSetup::setEntry(std::map<K, V>& map, const K& key, V value) {
    // An equal value returns before changed(), so a repeated look that finds the same thing gives
    // no notice.
    auto it = map.find(key);
    if (it != map.end() && it->second == value) return;
    map.insert_or_assign(key, std::move(value));
    changed();
}

template <class K, class V>
void ProviderSetup::removeEntry(std::map<K, V>& map, const K& key) {
    if (map.erase(key)) changed();
}

bool ProviderSetup::save(const string& id, ProviderChoice choice, const std::optional<string>& stamp) {
    auto saved = saveProviderChoice(id, modeWord(choice), stamp, folder_);
    if (!saved)
        platform::Logger("Velto Connect", "providers")
            .error("Couldn't save the choice for %{public}s: %{public}s", id, saved.error().message);
    return saved.ok();
}

void ProviderSetup::pick(ProviderChoice choice, const string& id, std::function<void()> then) {
    // A pick that is already held returns at once, without a write and without calling then.
    if (auto it = picks_.find(id); it != picks_.end() && it->second == choice) return;
    // The agents never hear of a choice that couldn't be written, so none is shown.
    if (save(id, choice, std::nullopt)) {
        setEntry(picks_, id, choice);
        // A download that failed says nothing of the copy now picked.
        auto run = runs_.find(id);
        if (run != runs_.end() && run->second.kind == ProviderRun::Kind::failed) removeEntry(runs_, id);
    }
    // Called whether or not the choice could be saved.
    if (then) then();
}

// Unlike pick, this goes ahead even if the own copy is already picked: asking again saves a new
// time stamp and restarts the period in which context reports ownAsked.
void ProviderSetup::askOwnCopy(const string& id, platform::Date now, std::function<void()> then) {
    if (save(id, ProviderChoice::ownCopy, platform::iso8601::writeMillis(now))) {
        setEntry(picks_, id, ProviderChoice::ownCopy);
        setEntry(ownAsks_, id, now);
    }
    if (then) then();
}

ProviderContext ProviderSetup::context(const BotLine& line, bool online, platform::Date now) const {
    std::optional<string> mode;
    if (line.home) mode = line.home->asked ? line.home->asked : std::optional<string>(line.home->mode);
    const bool takeLinked = online || (line.home && line.home->picked == true);
    std::optional<ProviderChoice> picked;
    if (auto it = picks_.find(line.id); it != picks_.end()) picked = it->second;
    ProviderContext c;
    c.choice = providerChoiceFrom(picked, mode, takeLinked);
    if (auto it = ownAsks_.find(line.id); it != ownAsks_.end()) c.ownAsked = (now - it->second) < ownAskShown;
    if (auto it = found_.find(line.id); it != found_.end()) c.found = it->second;
    if (auto it = terminal_.find(line.id); it != terminal_.end()) c.terminal = it->second;
    return c;
}

std::optional<ProviderRun> ProviderSetup::run(const string& id) const {
    auto it = runs_.find(id);
    if (it == runs_.end()) return std::nullopt;
    return it->second;
}

void ProviderSetup::settle(const std::vector<BotLine>& lines, bool online) {
    for (const auto& line : lines) {
        auto pick = picks_.find(line.id);
        if (pick != picks_.end() && line.home && line.home->asked) {
            const auto agents = *line.home->asked == "separate" ? ProviderChoice::ownCopy : ProviderChoice::computer;
            // The same condition lets context accept "linked". If a pick of the computer's copy
            // were dropped while online is false and picked isn't true, providerChoiceFrom would
            // turn "linked" into the own copy, and the choice on screen would jump back.
            if (agents == pick->second && (line.home->picked == true || online)) removeEntry(picks_, line.id);
        }
        // From here on the row reads the progress from the own copy's state, so the ask is no
        // longer needed.
        if (line.own && line.own->state != ConnectState::Own::State::none) removeEntry(ownAsks_, line.id);
    }
}

// Looks for one program after another. The ids are taken by value so that the coroutine holds them
// through its waits.
asio::awaitable<void> ProviderSetup::look(std::vector<string> ids) {
    auto self = weak_.weak();
    for (auto& id : ids) {
        if (!self) co_return;
        co_await lookOne(std::move(id), self);
    }
}

asio::awaitable<void> ProviderSetup::lookOne(string id, platform::WeakPtr<ProviderSetup> self) {
    std::optional<string> path;
    if (isProgramName(id)) {
        // The search runs on the background pool, so it takes its own copies of the folders and
        // the id and touches no member.
        auto search = [folders = programFolders(home_, environment_), id] { return locateProgram(id, folders); };
        path = co_await pool_.run(std::move(search));
        if (!self) co_return;
    }
    // An id that isn't a program name ends here too. The three entries go together, so a program
    // that comes back gets a fresh Terminal check.
    if (!path) {
        if (found_.count(id)) {
            removeEntry(found_, id);
            removeEntry(terminal_, id);
            removeEntry(terminalChecked_, id);
        }
        co_return;
    }
    auto known = found_.find(id);
    // Asks for the version again if the path changed or if no version could be read last time.
    if (known == found_.end() || known->second.path != *path || !known->second.version) {
        std::vector<string> arguments;
        arguments.push_back("--version");
        const string folder = std::filesystem::path(*path).parent_path().string();
        // For /opt/tools/codex the PATH is /usr/bin:/bin:/opt/tools, with the program's own folder
        // last.
        platform::Environment env{{"HOME", home_}, {"PATH", "/usr/bin:/bin:" + folder}};
        RunResult result = co_await connect::run(clock_, *path, std::move(arguments), std::move(env), false, versionLimit);
        if (!self) co_return;
        setEntry(found_, id, FoundProgram{*path, versionNumber(result.output)});
    }
    // A path is checked once. While the user is being asked, no check starts, as its result would
    // replace the question.
    if (auto checked = terminalChecked_.find(id); checked != terminalChecked_.end() && checked->second == *path) co_return;
    if (auto state = terminal_.find(id); state != terminal_.end() && state->second == TerminalState::asking) co_return;
    // Noted before the wait, so another look during it doesn't start a second shell for the same
    // path.
    setEntry(terminalChecked_, id, *path);
    co_await checkTerminal(id);
}

asio::awaitable<void> ProviderSetup::checkTerminal(string id) {
    auto self = weak_.weak();
    auto found = found_.find(id);
    if (found == found_.end() || !isProgramName(id)) co_return;
    // Copied, because the entry may change or go while the shell runs.
    const string path = found->second.path;
    std::vector<string> arguments;
    // A login and interactive shell reads the user's start-up files, as a Terminal window does.
    // The plain PATH below makes the answer depend on those files.
    for (const char* a : {"-l", "-i", "-c"}) arguments.emplace_back(a);
    arguments.push_back(whereCommand(id));
    platform::Environment env{{"HOME", home_}, {"PATH", "/usr/bin:/bin:/usr/sbin:/sbin"}, {"TERM", "dumb"}, {"SHELL", shell_}};
    RunResult result = co_await connect::run(clock_, shell_, std::move(arguments), std::move(env), false, terminalLimit);
    if (!self) co_return;
    auto answer = whereAnswer(result.output);
    // No answer and an answer that names another program both count as needing the fix.
    setEntry(terminal_, id, answer && sameProgram(*answer, path) ? TerminalState::works : TerminalState::needsFix);
}

void ProviderSetup::addTerminalLineSoon(const string& id) {
    // The lambda captures nothing and gets its values as parameters, which the coroutine stores.
    // Captures would be gone with the lambda when this function returns.
    auto work = [](platform::WeakPtr<ProviderSetup> self, string id) -> asio::awaitable<void> {
        if (self) co_await self->addTerminalLine(std::move(id));
    };
    platform::spawn(loop_, work(weak_.weak(), id)).detach();
}

void ProviderSetup::askTerminalFix(const string& id) { setEntry(terminal_, id, TerminalState::asking); }

void ProviderSetup::skipTerminalFix(const string& id) { setEntry(terminal_, id, TerminalState::needsFix); }

asio::awaitable<void> ProviderSetup::addTerminalLine(string id) {
    auto self = weak_.weak();
    auto found = found_.find(id);
    if (found == found_.end()) co_return;
    const string folder = std::filesystem::path(found->second.path).parent_path().string();
    if (!addPathLine(id, folder, shell_, home_)) {
        setEntry(terminal_, id, TerminalState::failed);
        co_return;
    }
    co_await checkTerminal(id);
    if (!self) co_return;
    // Writing the line isn't enough: a new shell must find the same program. If it doesn't,
    // checkTerminal leaves needsFix, which becomes failed here so that the row doesn't just repeat
    // its first offer.
    if (auto state = terminal_.find(id); state == terminal_.end() || state->second != TerminalState::works)
        setEntry(terminal_, id, TerminalState::failed);
}

void ProviderSetup::install(const string& id, string command, platform::Environment environment,
                            std::function<void()> then) {
    // One install at a time for each id: a second request is dropped and its then isn't called.
    if (auto it = runs_.find(id); it != runs_.end() && it->second.kind == ProviderRun::Kind::installing) return;
    setEntry(runs_, id, ProviderRun::installing());
    // setup is a plain pointer, used only after self has been tested. clock is a reference and
    // must outlive the installer's run.
    auto work = [](ProviderSetup* setup, platform::WeakPtr<ProviderSetup> self, platform::Clock& clock, string id,
                   string command, platform::Environment environment, std::function<void()> then) -> asio::awaitable<void> {
        InstallerResult result = co_await runInstaller(clock, std::move(command), std::move(environment), installLimit);
        if (!self) co_return;
        if (result.status == 0) {
            // The time noted here starts the waiting period in notInstalledRow. then follows only
            // a success; a failure keeps the end of the installer's output for the details.
            setup->setEntry(setup->runs_, id, ProviderRun::finished(clock.now()));
            if (then) then();
        } else {
            setup->setEntry(setup->runs_, id, ProviderRun::failed(installerTail(result.text, 8)));
        }
    };
    platform::spawn(loop_, work(this, weak_.weak(), clock_, id, std::move(command), std::move(environment), std::move(then)))
        .detach();
}

}  // namespace velto::connect
