/*
 * Runs the bundled set-up tool as a task on the main loop and mirrors the run into the model's
 * busy, progress, result and failed values. Joining, starting and checking all come down to run,
 * which marks the model busy on the spot, spawns a coroutine and passes the tool's final line to a
 * callback. Lines arrive on another thread and are posted back to the loop, where a weak pointer
 * tells whether the model is still there. The kept answer about what is installed is read from the
 * disk at construction and again when a join or start run ends.
 */
#include "VeltoConnect/home/HomeSetup.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/dispatch/LoopReturn.h"
#include "Platform/dispatch/Task.h"
#include "Platform/foundation/Date.h"
#include "VeltoConnect/runner/Runner.h"
#include "VeltoKit/foundation/VeltoPlaces.h"

namespace velto::connect {

namespace fs = std::filesystem;
using std::optional;
using std::string;
using Stage = SetupProgress::Stage;

namespace {

// The error_code form keeps a failed lookup from throwing; a path that can't be examined reads as
// absent.
bool fileExists(const string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

kit::VeltoPlaces placesUnder(const fs::path& home, const platform::Environment& env) {
    return kit::VeltoPlaces::here(home.string(), env, fileExists);
}

}  // namespace

fs::path homeFolderURL(const platform::Environment& env) {
    // An empty HOME still wins here. The account's entry is asked only when the variable is
    // absent, and "/" is left for an account without an entry or folder.
    if (auto home = env.find("HOME"); home != env.end()) return fs::path(home->second);
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return fs::path(entry->pw_dir);
    return fs::path("/");
}

optional<fs::path> setupToolURL(const optional<fs::path>& resources) {
    if (!resources) return std::nullopt;
    fs::path tool = *resources / "Velto" / "velto-setup";
    struct stat info {};
    // A folder can carry the execute bit too, so the regular-file test is needed beside access.
    // stat follows links, so a link to an executable file passes.
    if (::stat(tool.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || ::access(tool.c_str(), X_OK) != 0)
        return std::nullopt;
    return tool;
}

HomeInstall detectHomeInstall(const fs::path& home, const platform::Environment& env) {
    auto places = placesUnder(home, env);
    // The hub is tested first, so it hides a helper in the same home. A hub.mjs beside the
    // unfinished mark falls through, and the answer is then helper or none.
    if (fileExists(places.app() + "hub.mjs") && !fileExists(places.hubSetupUnfinished())) return HomeInstall::hub;
    if (fileExists(places.helper() + "chat-helper.mjs")) return HomeInstall::helper;
    return HomeInstall::none;
}

HomeSetup::HomeSetup(platform::MainLoop& loop, const platform::Clock& clock, optional<fs::path> launcher,
                     fs::path root, platform::Environment environment)
    : loop_(loop),
      clock_(clock),
      environment_(std::move(environment)),
      launcher_(std::move(launcher)),
      root_(std::move(root)) {
    installed_ = detectHomeInstall(root_, environment_);
}

HomeSetup::~HomeSetup() = default;

std::filesystem::path HomeSetup::applicationsFolder() const {
    std::error_code ec;
    // Both tests must pass: a missing folder gives false through ec instead of throwing, and one
    // the user can't write to sends the copy to the home folder.
    if (std::filesystem::is_directory(systemApplications, ec) && ::access(systemApplications.c_str(), W_OK) == 0)
        return systemApplications;
    return root_ / "Applications";
}

bool HomeSetup::unfinished() const { return fileExists(placesUnder(root_, environment_).hubSetupUnfinished()); }

void HomeSetup::report(Stage stage, const string& choice, optional<string> text, optional<string> error) const {
    if (!onProgress) return;
    onProgress(SetupProgress{stage, choice, std::move(text), std::move(error),
                             platform::iso8601::writeMillis(clock_.now()), static_cast<int32_t>(::getpid())});
}

void HomeSetup::start(HomeChoice choice) {
    assign(choice_, choice);
    // The ending holds a weak pointer because the run may outlast this object. run has set failed_
    // by the time it calls this, so the value read here is this run's.
    auto ending = [self = weak_.weak()](const optional<SetupLine>&) {
        if (HomeSetup* home = self.get()) home->startEnding(home->failed_);
    };
    if (choice == HomeChoice::join)
        run("Adding this computer to your Velto", {"join", "--json"}, "join", std::move(ending));
    else
        run("Starting a new Velto on this computer", {"start-hub", "--json"}, "start", std::move(ending));
}

// With no ending passed, a check neither reads the installed state again nor calls onFinished or
// onReady.
void HomeSetup::check() { run("Checking this computer", {"repair", "--json"}, "check", nullptr); }

bool HomeSetup::startWhenAsked() {
    // A busy model refuses without a report, so the words of the run in progress stay on screen.
    if (busy_) return false;
    // A refusal's words go to the screen too, so that the user who asked sees why nothing started.
    auto refuse = [this](Stage stage, std::string_view words) {
        // Only a failed stage sets failed_ and fills the error; the already-running refusal is
        // reported as done, with its words as plain text. Either way the caller gets false.
        assign(failed_, stage == Stage::failed);
        assign(result_, std::optional<string>(words));
        if (stage == Stage::failed) report(stage, "start", std::nullopt, string(words));
        else report(stage, "start", string(words), std::nullopt);
        return false;
    };
    // The order picks the words: with a hub installed the answer is "already running", even if the
    // tool is missing or the copy must be moved.
    if (installed_ == HomeInstall::hub) return refuse(Stage::done, alreadyRunning);
    if (!launcher_) return refuse(Stage::failed, noTool);
    if (mustMove_) return refuse(Stage::failed, moveFirst);
    start(HomeChoice::start);
    return true;
}

// installed_ is renewed before the callbacks, so they read the new state. onFinished follows
// success and failure alike, while onReady also needs a successful run and something found on
// disk.
void HomeSetup::startEnding(bool failed) {
    assign(installed_, detectHomeInstall(root_, environment_));
    if (onFinished) onFinished();
    if (!failed && installed_ != HomeInstall::none && onReady) onReady();
}

void HomeSetup::run(string title, std::vector<string> arguments, string choiceWord,
                    std::function<void(const optional<SetupLine>&)> then) {
    // busy_ is set below before the task is spawned, so a second call in the same turn of the loop
    // already stops here.
    if (!launcher_ || busy_) return;
    assign(busy_, title);
    assign(progress_, std::nullopt);
    assign(result_, std::nullopt);
    assign(failed_, false);
    report(Stage::starting, choiceWord, title, std::nullopt);

    // The lambda captures nothing and takes everything as parameters: a coroutine copies its
    // parameters into its frame, whereas captures would die with the lambda object while the run
    // is still suspended.
    auto work = [](platform::WeakPtr<HomeSetup> weak, string program, std::vector<string> arguments,
                   platform::Environment env, platform::Duration limit, platform::MainLoop* loop, string choiceWord,
                   std::function<void(const optional<SetupLine>&)> then) -> asio::awaitable<void> {
        // Each completed line reaches the main loop as a task of its own, in output order.
        // Lines come on the run's own thread, which may outlive the loop: post only while it lives.
        auto life = platform::LoopLife::of(loop->executor());
        // Taken now, on the main loop, so that onLine never has to reach through the loop pointer
        // from the run's thread.
        auto executor = loop->executor();
        auto onLine = [weak, life, executor, choiceWord](const SetupLine& line) {
            if (!line.say) return;
            life->post(executor, [weak, choiceWord, say = *line.say] {
                auto self = weak;
                if (!self) return;
                HomeSetup& home = *self;
                home.assign(home.progress_, say);
                home.report(Stage::installing, choiceWord, say, std::nullopt);
            });
        };
        SetupEnding ending = co_await runSetupTool(program, std::move(arguments), std::move(env), limit, onLine);
        // The object may have gone during the wait; the ending is then dropped, and `then` isn't
        // called.
        auto self = weak;
        if (!self) co_return;
        HomeSetup& home = *self;
        // The model is idle again and holds its result before the report and `then` go out, so a
        // callback sees the finished state and can start another run.
        home.assign(home.busy_, std::nullopt);
        home.assign(home.progress_, std::nullopt);
        home.assign(home.failed_, !ending.succeeded);
        home.assign(home.result_, ending.words(std::nullopt, didntFinish));
        if (home.failed_)
            home.report(Stage::failed, choiceWord, std::nullopt, home.result_);
        else
            home.report(Stage::done, choiceWord, home.result_, std::nullopt);
        if (then) then(ending.final);
    };
    // The place arguments follow the command's own, so a join is passed as "join", "--json" and
    // then the places.
    std::vector<string> full = std::move(arguments);
    for (auto& a : placesUnder(root_, environment_).setupArguments()) full.push_back(a);
    // The task is detached, with its own copies of the environment and limit; changing limit
    // affects later runs only.
    platform::spawn(loop_, work(weak_.weak(), launcher_->string(), std::move(full), environment_, limit, &loop_,
                                std::move(choiceWord), std::move(then)))
        .detach();
}

}  // namespace velto::connect
