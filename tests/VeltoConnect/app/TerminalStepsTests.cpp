// Set-up steps run in a terminal: scripts run for real under zsh (the test run without a window), their
// status and process files, and how the model's phases follow them.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>

#include "Platform/foundation/AtomicFile.h"
#include "Platform/foundation/Date.h"
#include "VeltoConnect/providers/TerminalSteps.h"
#include "tests/VeltoConnect/app/ConnectModelFixture.h"

namespace velto::connect {
namespace {

namespace fs = std::filesystem;

struct TerminalStepsTest : test::ConnectModelFixture {
    // Writes its pid, runs the command, then `end` with $M naming the status file, and removes itself.
    void scriptEnding(std::string end) {
        // The closure takes its own copy of end, since it is called later, when a step starts,
        // after scriptEnding has returned.
        terminalScript = [end](const SetupStep& step, const fs::path& marker) {
            // The process file sits beside the marker under the same stem: codex.finished gives
            // codex.pid.
            fs::path pid = marker;
            pid.replace_extension(".pid");
            // The ending comes straight after the command, so $? there is still the command's
            // status. The pid file is removed after the ending has run, which lets a test take its
            // absence as proof that the status is fully written.
            return "M='" + marker.string() + "'\nprint -n $$ > '" + pid.string() + "'\n" + step.command + "\n" + end +
                   "\nrm -f '" + pid.string() + "' \"$0\"\n";
        };
    }
    // Call this before make(), so that the model is built with both variables in place.
    void testRun() {
        environment["VELTO_BOT_DESKTOP"] = "1";
        environment["VELTO_TEST_NO_TERMINAL"] = "1";
    }
    fs::path steps() const { return temp / "steps"; }
    std::vector<fs::path> scripts() const {
        std::vector<fs::path> out;
        // With an error code, a folder that doesn't exist yields an empty list rather than an
        // exception, so this can be called before a step has been written.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(steps(), ec))
            if (e.path().extension() == ".command") out.push_back(e.path());
        return out;
    }
    // The agents' state, so that the model settles its steps.
    void applyState() {
        // Settling is driven by a state arriving: a finished script leaves the phase alone until
        // this is applied. The state is stamped with the fixture's clock so that it is current.
        ConnectFileBytes bytes;
        bytes.stateThere = true;
        bytes.state = R"({"at":")" + platform::iso8601::writeMillis(clock.now()) +
                      R"(","machine":"m","hub":"","connection":"connected","checking":false,"running":[],"bots":[],"features":[]})";
        model->apply(bytes);
    }
    // Scripts run as real processes, so tests wait on their files through the loop, for ten
    // seconds at most, and check the result.
    bool waitFor(const std::function<bool()>& done) { return loop.runUntil(done, std::chrono::seconds(10)); }
};

SetupStep installStep(std::string command) {
    return SetupStep{SetupStep::Kind::install, "Install", "", std::move(command), "Installing Codex"};
}

// Each row runs the same command, "true", and varies just what lands in the status file. A zero
// leads to confirming rather than straight to success, another number to failed with that number,
// and text that holds no number to unconfirmed.
TEST_F(TerminalStepsTest, AScriptsStatusMovesItsPhaseAndAsksForARecheck) {
    testRun();
    struct Case {
        const char* end;
        std::optional<StepPhase> phase;
    };
    const Case cases[] = {
        {"print -n $? > $M", StepPhase::confirming()},   // the command "true"
        {"print -n 127 > $M", StepPhase::failed(127)},
        {": > $M", StepPhase::unconfirmed()},            // cut off before its number
        {"print -n abc > $M", StepPhase::unconfirmed()},
        {"print -n ' 3\n' > $M", StepPhase::failed(3)},
    };
    for (const Case& c : cases) {
        scriptEnding(c.end);
        // The reference is good until the reset at the end of the round; each row gets a new
        // model.
        auto& m = make();
        m.runStep(installStep("true"), "codex");
        // The loop hasn't run since the start, so running is set by runStep itself and not by news
        // from the script.
        EXPECT_EQ(m.phases().at("codex"), StepPhase::running()) << c.end;
        EXPECT_FALSE(m.failedStep());
        ASSERT_EQ(m.markers().count("codex"), 1u);
        EXPECT_EQ(m.markers().at("codex"), steps() / "codex.finished");
        // Both conditions are needed: the shell creates the status file before it writes the
        // number, and the pid file goes after that. Waiting for the first alone could read an
        // empty file and settle as unconfirmed.
        ASSERT_TRUE(waitFor([&] { return fs::exists(steps() / "codex.finished") && !fs::exists(steps() / "codex.pid"); }))
            << c.end;
        EXPECT_TRUE(fs::exists(steps() / "codex.text"));
        // The script deletes the pid file first and itself second, so this needs a wait of its
        // own.
        EXPECT_TRUE(waitFor([&] { return scripts().empty(); })) << "the script removes itself";
        applyState();
        EXPECT_EQ(m.phases().at("codex"), c.phase) << c.end;
        EXPECT_TRUE(m.markers().empty());
        // Settling takes the status file away, so the next step for this bot can't be settled by
        // an old number.
        EXPECT_FALSE(fs::exists(steps() / "codex.finished"));
        EXPECT_TRUE(m.asked()) << "one recheck for the ended step";
        EXPECT_FALSE(temp.read("connect/recheck").empty());
        // Clearing the request makes the next row prove that its own step wrote one.
        fs::remove(folder() / "recheck");
        model.reset();
    }
}

// One step per bot runs at a time, and a process that dies without writing a status must not be
// reported as a success or as a failure with a number.
TEST_F(TerminalStepsTest, ARunningScriptIsNotStartedTwiceAndAKilledOneIsUnconfirmed) {
    testRun();
    scriptEnding("print -n $? > $M");
    auto& m = make();
    // The sleep outlasts the waits here, so the step is still running until the test kills it.
    m.runStep(installStep("print started; sleep 30"), "codex");
    // The script writes its pid before it starts the command, so this also means there is a
    // process to find and kill further down.
    ASSERT_TRUE(waitFor([&] { return fs::exists(steps() / "codex.pid"); }));
    ASSERT_EQ(scripts().size(), 1u);
    const auto script = scripts().front();
    // The name is the bot, a dash and a UUID in capitals, so two starts for one bot don't share a
    // script file.
    EXPECT_TRUE(std::regex_match(script.filename().string(),
                                 std::regex("codex-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.command")));
    struct stat st {};
    ASSERT_EQ(::lstat(script.c_str(), &st), 0);
    // The mask keeps the special bits as well as the permissions, so this demands exactly read,
    // write and run for the owner and nothing else.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_FALSE(fs::exists(steps() / "codex.finished")) << "no status while the command runs";

    m.runStep(installStep("print started; sleep 30"), "codex");
    EXPECT_EQ(scripts().size(), 1u) << "still running: nothing new";
    // A state that arrives while the process lives settles nothing and asks for no recheck.
    applyState();
    EXPECT_EQ(m.phases().at("codex"), StepPhase::running());
    EXPECT_FALSE(m.asked());

    // SIGKILL can't be caught, so the shell neither writes a status nor removes its pid file. What
    // is left is a pid with no process and no status, which is what unconfirmed stands for.
    const pid_t pid = std::stoi(temp.read("steps/codex.pid"));
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    ASSERT_TRUE(waitFor([&] { return stepProcessGone(steps() / "codex.finished"); }));
    applyState();
    EXPECT_EQ(m.phases().at("codex"), StepPhase::unconfirmed());
    EXPECT_TRUE(m.markers().empty());
    // Output printed before the kill is kept.
    EXPECT_TRUE(waitFor([&] { return temp.read("steps/codex.text") == "started\n"; }));
}

// Two things can hold the look delay at 2 seconds instead of the idle 30 before a recheck does: an
// open sign-in and a step in a terminal. The test passes from one to the next without the delay
// going back up.
TEST_F(TerminalStepsTest, ASignInMovedToATerminalKeepsTheTerminalsPhaseAndTheLooksQuick) {
    testRun();
    // The sleep keeps the sign-in open, so it ends here because it is stopped and not by itself.
    environment["VELTO_TEST_SIGNIN_COMMAND"] = "sleep 30";
    scriptEnding("print -n $? > $M");
    auto& m = make();
    EXPECT_DOUBLE_EQ(m.nextLookDelay(clock.now()).count(), 30);
    m.runStep(SetupStep{SetupStep::Kind::signIn, "Sign in", "", "codex login", "Sign in"}, "codex");
    ASSERT_EQ(m.phases().at("codex"), StepPhase::signingIn());
    EXPECT_DOUBLE_EQ(m.nextLookDelay(clock.now()).count(), 2) << "a sign-in is open";

    m.signInInTerminal(installStep("sleep 0.3"), "codex");
    EXPECT_EQ(m.phases().at("codex"), StepPhase::running());
    // The stopped sign-in's end is noticed later, through the loop. By then the phase belongs to
    // the terminal step, and handling that end must not overwrite it.
    ASSERT_TRUE(waitFor([&] { return m.signIn().sessions().empty(); }));
    EXPECT_EQ(m.phases().at("codex"), StepPhase::running()) << "the stopped sign-in's end leaves the new phase";
    EXPECT_DOUBLE_EQ(m.nextLookDelay(clock.now()).count(), 2) << "a step runs in a terminal";

    ASSERT_TRUE(waitFor([&] { return fs::exists(steps() / "codex.finished") && !fs::exists(steps() / "codex.pid"); }));
    applyState();
    EXPECT_EQ(m.phases().at("codex"), StepPhase::confirming());
    EXPECT_TRUE(m.markers().empty());
    // Neither a sign-in nor a step is left at this point, so the short delay now rests on the
    // recheck alone.
    EXPECT_DOUBLE_EQ(m.nextLookDelay(clock.now()).count(), 2) << "the recheck it asked for";
}

// testRun() is left out here, so steps go through the workspace's search for a terminal and its
// launcher.
TEST_F(TerminalStepsTest, WithoutATerminalNothingIsWrittenAndAFailedOpenUndoesTheStart) {
    scriptEnding("print -n $? > $M");
    // The launcher holds this and the list below by reference, so changing the flag later changes
    // what the existing model's next launch reports.
    bool opens = true;
    std::vector<std::vector<std::string>> opened;
    // PATH holds just the temporary bin folder, so a terminal installed on the computer can't be
    // found and change the result. The launcher records calls and starts nothing.
    const auto withPath = [&](bool terminal) {
        if (terminal) temp.write("bin/x-terminal-emulator", "#!/bin/sh\n", true);
        workspace = platform::Workspace({{"PATH", (temp / "bin").string()}},
                                        [&](const std::string& program, const std::vector<std::string>& args, platform::Workspace::Ended) {
                                            std::vector<std::string> call{fs::path(program).filename().string()};
                                            call.insert(call.end(), args.begin(), args.end());
                                            opened.push_back(call);
                                            return opens;
                                        });
    };
    withPath(false);
    auto& m = make();
    m.runStep(installStep("true"), "codex");
    EXPECT_EQ(m.failedStep(), installStep("true"));
    EXPECT_TRUE(m.phases().empty());
    // The terminal is looked for before the folder is made, so a start that can't work leaves no
    // files behind.
    EXPECT_FALSE(fs::exists(steps()));

    withPath(true);
    // The workspace was replaced, so a new model is made to pick it up; from here on the test goes
    // through model and not the earlier reference.
    make().runStep(installStep("true"), "codex");
    ASSERT_EQ(scripts().size(), 1u);
    EXPECT_EQ(opened, (std::vector<std::vector<std::string>>{{"x-terminal-emulator", "-e", "/bin/zsh", scripts().front().string()}}));
    EXPECT_EQ(model->phases().at("codex"), StepPhase::running());
    EXPECT_EQ(model->markers().size(), 1u);

    // The launch now reports failure after the step has been prepared, so the phase and marker
    // noted for hermes have to be taken back, and codex's must survive that.
    opens = false;
    model->runStep(installStep("true"), "hermes");
    EXPECT_EQ(model->failedStep(), installStep("true"));
    EXPECT_FALSE(model->phases().count("hermes"));
    EXPECT_FALSE(model->markers().count("hermes"));
    EXPECT_EQ(model->phases().at("codex"), StepPhase::running()) << "another bot's step stays";
}

TEST_F(TerminalStepsTest, StepsGoOnlyIntoAPrivateFolderUnderAPlainName) {
    testRun();
    scriptEnding("print -n $? > $M");
    // The mode is set by chmod afterwards because the process's umask could narrow what creation
    // gives.
    fs::create_directories(steps());
    ::chmod(steps().c_str(), 0777);
    auto& m = make();
    m.runStep(installStep("true"), "codex");
    EXPECT_EQ(m.failedStep(), installStep("true")) << "a folder others can write to";
    EXPECT_TRUE(scripts().empty());

    fs::remove_all(steps());
    // The target is itself private, so the link is the one reason left to refuse.
    fs::create_directories(temp / "elsewhere");
    ::chmod((temp / "elsewhere").c_str(), 0700);
    fs::create_directory_symlink(temp / "elsewhere", steps());
    m.runStep(installStep("true"), "codex");
    EXPECT_TRUE(fs::is_empty(temp / "elsewhere")) << "a link in the folder's place";

    // This removes the link and not its target. With no folder in the way, the names below are
    // refused for themselves.
    fs::remove(steps());
    // The first name would put the marker at codex.finished one level above the steps folder,
    // which is checked after the loop. The others are an empty name, a leading dot, a space and a
    // slash.
    for (const char* bot : {"../codex", "", ".hidden", "co dex", "a/b"}) {
        m.runStep(installStep("true"), bot);
        EXPECT_FALSE(m.phases().count(bot)) << bot;
    }
    EXPECT_TRUE(scripts().empty());
    EXPECT_FALSE(fs::exists(temp / "codex.finished"));
    EXPECT_TRUE(m.markers().empty());
}

// A process counts as gone when its file holds a usable id and no such process exists. A missing
// or unreadable id is not gone, so doubt doesn't end a step that may still be running.
TEST(StepFiles, ProcessAndStatusFilesAreReadStrictly) {
    velto::test::TempDir dir;
    const fs::path marker = dir / "codex.finished";
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    struct Case {
        std::optional<std::string> pid;
        bool gone;
    };
    // Blanks around the number and a plus sign are accepted. 99999999999 doesn't fit 32 bits,
    // whose largest value is 2147483647. 0 and -1 are refused because kill() takes them as a
    // process group and as all processes, not as one process.
    const Case cases[] = {
        {std::nullopt, false},
        {"", false},
        {"abc", false},
        {" " + std::to_string(::getpid()) + "\n", false},
        {"+" + std::to_string(child), true},
        {" " + std::to_string(child) + " \n", true},
        {"99999999999", false},
        {"0", false},
        {"-1", false},
    };
    for (const Case& c : cases) {
        // The previous row's file has to go, or the row without a pid would read it.
        fs::remove(dir / "codex.pid");
        if (c.pid) dir.write("codex.pid", *c.pid);
        EXPECT_EQ(stepProcessGone(marker), c.gone) << c.pid.value_or("(none)");
    }

    // The whole text must be a number once blanks are trimmed: "1x" gives nothing rather than 1.
    const std::pair<std::string, std::optional<int>> statuses[] = {
        {"0", 0}, {"127", 127}, {"\t1\n", 1}, {"+2", 2}, {"", std::nullopt}, {"abc", std::nullopt}, {"1x", std::nullopt}};
    for (const auto& [text, status] : statuses) {
        dir.write("codex.finished", text);
        EXPECT_EQ(readStepStatus(marker), status) << text;
    }
}

TEST(StepFiles, PruningRemovesOnlyEntriesOlderThanADayInAPrivateFolder) {
    velto::test::TempDir dir;
    const auto now = platform::Date::fromUnix(1741082400);
    // Writes a file and moves its time back by the given seconds, counted from the fixed now and
    // not from the real clock, so the ages are exact.
    const auto age = [&](const char* name, double seconds) {
        const auto path = dir.write(std::string("steps/") + name, "x");
        const double when = now.unixSeconds() - seconds;
        struct timespec times[2] = {{static_cast<time_t>(when), 0}, {static_cast<time_t>(when), 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
    };
    // The limit is 86400 seconds: 86401 is one past it and 86000 is 400 short.
    age("old.command", 86401);
    age("new.command", 86000);
    ::chmod((dir / "steps").c_str(), 0755);
    // The folder is 0755 here, which lets others read but not write, and that is enough to leave
    // it alone. The second call has the same arguments, so the folder's mode is the sole
    // difference.
    pruneSteps(dir / "steps", now, platform::Duration(86400));
    EXPECT_TRUE(fs::exists(dir / "steps/old.command")) << "not a private folder";
    ::chmod((dir / "steps").c_str(), 0700);
    pruneSteps(dir / "steps", now, platform::Duration(86400));
    EXPECT_FALSE(fs::exists(dir / "steps/old.command"));
    EXPECT_TRUE(fs::exists(dir / "steps/new.command"));
}

}  // namespace
}  // namespace velto::connect
