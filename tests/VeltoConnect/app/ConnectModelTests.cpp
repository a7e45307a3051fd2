// The central model's recheck ask, step facts, shares switch and the panel it words.

#include <gtest/gtest.h>

#include "Platform/foundation/AtomicFile.h"
#include "Platform/foundation/Date.h"
#include "tests/VeltoConnect/app/ConnectModelFixture.h"

namespace velto::connect {
namespace {

using platform::Duration;
struct ConnectModelTest : test::ConnectModelFixture {};

// The state's own stamp and the time of its last check are separate, so a test can send a fresh
// state that carries an old check.
std::string stateJson(const std::string& at, const std::string& checkedAt, bool checking) {
    return R"({"at":")" + at + R"(","machine":"m","hub":"","connection":"connected","checkedAt":")" + checkedAt +
           R"(","checking":)" + (checking ? "true" : "false") + R"(,"running":[],"bots":[],"features":[]})";
}

TEST_F(ConnectModelTest, ARecheckIsWrittenNotedAndAnsweredOnlyByACheckAfterIt) {
    auto& m = make();
    const auto askedAt = clock.now();
    m.askRecheck();
    // The fixture's clock starts at Unix time 1741082400, which is this moment in UTC with the
    // milliseconds written out.
    EXPECT_EQ(temp.read("connect/recheck"), "2025-03-04T10:00:00.000Z");
    ASSERT_TRUE(m.asked());
    EXPECT_FALSE(m.saveFailed());
    EXPECT_TRUE(m.stepFacts(clock.now()).asking);
    EXPECT_FALSE(m.stepFacts(askedAt + Duration(10)).askingLong);
    // The limit itself doesn't count as long: exactly 10 s after the ask is still a normal wait,
    // 10.001 s is not.
    EXPECT_TRUE(m.stepFacts(askedAt + Duration(10.001)).askingLong);

    const std::string at = platform::iso8601::writeMillis(askedAt);
    const std::string before = platform::iso8601::writeMillis(askedAt - Duration(1));
    const std::string after = platform::iso8601::writeMillis(askedAt + Duration(1));
    ConnectFileBytes bytes;
    bytes.stateThere = true;
    // The three states share one stamp and differ only in the check. One made 1 s before the ask
    // can't answer it, one dated 1 s after but still running doesn't yet, and only the finished
    // one clears the ask.
    bytes.state = stateJson(at, before, false);
    m.apply(bytes);
    EXPECT_TRUE(m.asked()) << "checked before the ask";
    bytes.state = stateJson(at, after, true);
    m.apply(bytes);
    EXPECT_TRUE(m.asked()) << "still checking";
    bytes.state = stateJson(at, after, false);
    m.apply(bytes);
    EXPECT_FALSE(m.asked());
}

TEST_F(ConnectModelTest, ARecheckThatCantBeWrittenIsNotNoted) {
    // A folder in the file's place can't be replaced by a file, whoever runs the test.
    temp.write("connect/recheck/keep", "");
    auto& m = make();
    m.askRecheck();
    // The failed write must leave no ask behind: no agent would see the file, so the model would
    // wait for an answer to a question that was never put.
    EXPECT_TRUE(m.saveFailed());
    EXPECT_FALSE(m.asked());
    std::filesystem::remove_all(folder() / "recheck");
    m.askRecheck();
    EXPECT_FALSE(m.saveFailed()) << "the next write that works clears it";
    EXPECT_TRUE(m.asked());
}

TEST_F(ConnectModelTest, AShareSwitchWritesTheFileAndTheNextLookShowsIt) {
    std::filesystem::create_directories(folder());
    auto& m = make();
    m.setShared("files", false);
    // Read back before the loop has run, so setShared() has to write the file before it returns.
    // What off() shows follows later, when a look has read the folder again.
    EXPECT_EQ(sharesOff(temp.read("connect/shares.json")), std::vector<std::string>{"files"});
    ASSERT_TRUE(loop.runUntil([&] { return m.off().contains("files"); }, std::chrono::seconds(10)));
    m.setShared("files", true);
    ASSERT_TRUE(loop.runUntil([&] { return m.off().empty(); }, std::chrono::seconds(10)));
}

TEST_F(ConnectModelTest, TheHubIsHereOnlyWhenInstalledOrOnTheTestDesktop) {
    environment["VELTO_TEST_HOSTING"] = "1";
    EXPECT_FALSE(make().hubHere()) << "the switch needs the test desktop";
    environment["VELTO_BOT_DESKTOP"] = "1";
    // make() works out whether this is the test desktop while it builds the model, so the variable
    // must be set before the call and a second model is needed to see it.
    EXPECT_TRUE(make().hubHere());
}

TEST_F(ConnectModelTest, ModelChangesAreAnnouncedOnlyWhenSomethingDiffers) {
    auto& m = make();
    int heard = 0;
    m.onChange([&] { ++heard; });
    ConnectFileBytes none;
    // With no connect folder a new model already stands for "nothing there", so an empty read
    // changes nothing and must stay silent.
    m.apply(none);
    EXPECT_EQ(heard, 0);
    m.askRecheck();
    EXPECT_EQ(heard, 1);
}

// The kind is the same for each of these steps; the command decides the road. runStep() runs
// "codex login" inside the app, while "hermes setup" goes to a terminal.
SetupStep signInStep(std::string command) { return SetupStep{SetupStep::Kind::signIn, "Sign in", "", std::move(command), "Sign in"}; }

// `checking` belongs to the bot here, not to the whole state as in stateJson(). `ready` changes
// only `signedIn`; the bot counts as installed either way.
std::string stateWithBot(platform::Date at, const std::string& checkedAt, bool ready, bool checking = false) {
    return R"({"at":")" + platform::iso8601::writeMillis(at) + R"(","machine":"m","hub":"","connection":"connected",)" +
           R"("checkedAt":")" + checkedAt + R"(","running":[],"features":[],"bots":[{"id":"codex","name":"Codex",)" +
           R"("proof":"yes","installed":"yes","signedIn":")" + (ready ? "yes" : "no") + R"(","checking":)" +
           (checking ? "true" : "false") + "}]}";
}

TEST_F(ConnectModelTest, AFailedSignInInsideTheAppIsToldAsOneNotATerminalStep) {
    // The script sits in the test home's .local/bin, which isn't on the fixture's PATH, so the
    // model has to look there too. 127 is the shell's status for a command not found.
    temp.write("home/.local/bin/codex", "#!/bin/sh\nexit 127\n", true);
    auto& m = make();
    m.runStep(signInStep("codex login"), "codex");
    // Checked before the loop runs: the phase is set by runStep() itself, and the end of the
    // program can only be heard once the loop turns.
    ASSERT_EQ(m.phases().at("codex"), StepPhase::signingIn());
    ASSERT_TRUE(loop.runUntil([&] { return m.phases().at("codex").is(StepPhase::Kind::failed); }, std::chrono::seconds(10)));
    const StepPhase phase = m.phases().at("codex");
    EXPECT_TRUE(phase.inApp());
    const std::string words = stepFailureText(phase, signInStep("codex login"));
    EXPECT_EQ(words.find("Terminal"), std::string::npos) << words;
    EXPECT_NE(words.find("The sign-in"), std::string::npos) << words;
}

TEST_F(ConnectModelTest, StepsRunByTheirKind) {
    // Notes its arguments, then sleeps so that the session is still alive for the second run and
    // the cancel below.
    temp.write("home/.local/bin/codex", "#!/bin/sh\necho \"$@\" > \"" + (temp / "args").string() + "\"\nsleep 30\n", true);
    auto& m = make();
    m.runStep(SetupStep{SetupStep::Kind::copyOnly, "Set up", "", "npm install -g x", "Connect"}, "codex");
    EXPECT_EQ(clipboard.text(), "npm install -g x");
    EXPECT_TRUE(m.phases().empty());

    m.runStep(signInStep("hermes setup"), "hermes");
    // The fixture gives no terminal script, so this step can't start. It is kept as the failed
    // step rather than as a phase, since phases follow sign-ins inside the app.
    EXPECT_EQ(m.failedStep(), signInStep("hermes setup")) << "Terminal's road: the step couldn't be started";
    EXPECT_TRUE(m.phases().empty());

    m.runStep(signInStep("codex login"), "codex");
    EXPECT_EQ(m.phases().at("codex"), StepPhase::signingIn());
    // A step that does start clears the failure of the one before, even for another bot.
    EXPECT_FALSE(m.failedStep());
    ASSERT_TRUE(m.signIn().session("codex"));
    EXPECT_EQ(m.signIn().session("codex")->name, "codex") << "no state names it";
    // The shell creates "args" before echo fills it, so the wait is for text and not for the file.
    ASSERT_TRUE(loop.runUntil([&] { return !temp.read("args").empty(); }, std::chrono::seconds(10)));
    // The command isn't run word for word: the model adds the device flag to "codex login".
    EXPECT_EQ(temp.read("args"), "login --device-auth\n");
    // Asking again while the sign-in runs must not start a second program for the same bot.
    m.runStep(signInStep("codex login"), "codex");
    EXPECT_EQ(m.signIn().sessions().size(), 1u);

    m.cancelSignIn("codex");
    // The phase goes at once, but the session stays until the program has ended and the loop has
    // heard of it. That late end must not be taken for a failed sign-in and bring a phase back.
    EXPECT_TRUE(m.phases().empty());
    ASSERT_TRUE(loop.runUntil([&] { return m.signIn().sessions().empty(); }, std::chrono::seconds(10)));
    EXPECT_TRUE(m.phases().empty()) << "a cancelled sign-in leaves no phase";
}

TEST_F(ConnectModelTest, ASignInThatEndsWellWaitsForTheAgentsToConfirmIt) {
    environment["VELTO_BOT_DESKTOP"] = "1";
    // Runs in place of the real sign-in command, so the status it ends with is the test's to
    // choose.
    environment["VELTO_TEST_SIGNIN_COMMAND"] = "exit 0";
    std::filesystem::create_directories(folder());
    auto& m = make();
    m.runStep(signInStep("codex login"), "codex");
    ASSERT_TRUE(loop.runUntil([&] { return m.phases().count("codex") && m.phases().at("codex") == StepPhase::confirming(); },
                              std::chrono::seconds(10)));
    // A good exit status alone isn't proof. The model asks for a recheck by itself and holds the
    // phase at confirming until a check answers.
    ASSERT_TRUE(m.asked());
    EXPECT_FALSE(temp.read("connect/recheck").empty());
    // One second past the ask, so that the states below count as answers to it.
    const auto later = platform::iso8601::writeMillis(*m.asked() + Duration(1));
    ConnectFileBytes bytes;
    bytes.stateThere = true;
    bytes.state = stateWithBot(clock.now(), later, false, true);
    m.apply(bytes);
    EXPECT_EQ(m.phases().at("codex"), StepPhase::confirming()) << "the bot is still being checked";
    bytes.state = stateWithBot(clock.now(), later, false);
    m.apply(bytes);
    // The check is over and the bot is still not signed in: the phase says unconfirmed, not
    // failed, because the program itself ended well. A later state that finds the bot ready still
    // clears it.
    EXPECT_EQ(m.phases().at("codex"), StepPhase::unconfirmed());
    bytes.state = stateWithBot(clock.now(), later, true);
    m.apply(bytes);
    EXPECT_TRUE(m.phases().empty());
}

TEST_F(ConnectModelTest, OnlyAStateOfTheAgentsSettlesPhasesAndAReadyBotEndsItsSignIn) {
    environment["VELTO_BOT_DESKTOP"] = "1";
    environment["VELTO_TEST_SIGNIN_COMMAND"] = "sleep 30";
    auto& m = make();
    m.runStep(signInStep("codex login"), "codex");
    ASSERT_EQ(m.phases().at("codex"), StepPhase::signingIn());
    ConnectFileBytes bytes;
    // This read has no state at all, and the next has one that can't be decoded. Neither says
    // anything about the bot, so the sign-in has to go on.
    m.apply(bytes);
    bytes.stateThere = true;
    bytes.state = "{";
    m.apply(bytes);
    EXPECT_EQ(m.phases().at("codex"), StepPhase::signingIn()) << "no state, or one that can't be read, settles nothing";
    EXPECT_EQ(m.signIn().sessions().size(), 1u);

    bytes.state = stateWithBot(clock.now(), platform::iso8601::writeMillis(clock.now()), true);
    m.apply(bytes);
    // Readiness outweighs the running program: the phase is cleared inside apply(), and the
    // session ends later through the loop.
    EXPECT_TRUE(m.phases().empty()) << "the bot is ready while its sign-in runs";
    ASSERT_TRUE(loop.runUntil([&] { return m.signIn().sessions().empty(); }, std::chrono::seconds(10)));
    EXPECT_TRUE(m.phases().empty()) << "the stopped run's end adds nothing";
}

TEST_F(ConnectModelTest, HowASignInsEndMovesItsPhase) {
    environment["VELTO_BOT_DESKTOP"] = "1";
    struct Case {
        const char* command;
        StepPhase phase;
    };
    // Both commands end with a non-zero status. The second prints an address on one of the
    // fixture's sign-in hosts and waits in `read` for a code; because a code was sent before it
    // exits with 1, the end is told as a refused code, not as a failure with its status.
    const Case cases[] = {{"exit 4", StepPhase::signInFailed(4)}, {"echo 'https://sign.test/oauth/authorize?a=1'; read c; exit 1", StepPhase::codeRefused()}};
    for (const Case& c : cases) {
        environment["VELTO_TEST_SIGNIN_COMMAND"] = c.command;
        auto& m = make();
        m.runStep(signInStep("claude auth login"), "claude");
        if (c.phase == StepPhase::codeRefused()) {
            // A code can be sent only once the model has made a prompt from the program's output,
            // and that output arrives through the loop.
            ASSERT_TRUE(loop.runUntil([&] { return m.signIn().session("claude") && m.signIn().session("claude")->prompt; },
                                      std::chrono::seconds(10)));
            EXPECT_TRUE(m.sendSignInCode("ABCD", "claude"));
        }
        ASSERT_TRUE(loop.runUntil([&] { return m.signIn().sessions().empty(); }, std::chrono::seconds(10))) << c.command;
        EXPECT_EQ(m.phases().at("claude"), c.phase) << c.command;
    }
}

TEST_F(ConnectModelTest, SkippingKeepsOneEntryAtTheEndAndStopsTheSignIn) {
    environment["VELTO_BOT_DESKTOP"] = "1";
    environment["VELTO_TEST_SIGNIN_COMMAND"] = "sleep 30";
    auto& m = make();
    m.skipStep("claude");
    m.runStep(signInStep("codex login"), "codex");
    m.skipStep("codex");
    m.skipStep("claude");
    // Skipping claude, codex and claude again leaves codex first: a repeated skip moves the entry
    // to the end instead of adding another.
    EXPECT_EQ(m.notes().skipped, (std::vector<std::string>{"codex", "claude"}));
    EXPECT_NE(temp.read("connect/app.json").find(R"("skipped":["codex","claude"])"), std::string::npos)
        << temp.read("connect/app.json");
    EXPECT_TRUE(m.phases().empty());
    ASSERT_TRUE(loop.runUntil([&] { return m.signIn().sessions().empty(); }, std::chrono::seconds(10)));
    m.unskipStep("claude");
    EXPECT_EQ(m.notes().skipped, (std::vector<std::string>{"codex"}));
}

TEST_F(ConnectModelTest, TheFirstRunMovesAlongItsStepsAndEndsPastTheLast) {
    auto& m = make();
    m.stepForward();
    EXPECT_TRUE(m.notes().welcomed) << "no first run: going on ends it";
    m.setFirstRun(FirstRunStep::scan);
    m.stepBack();
    // Going back from the first step stays there; it doesn't leave the first run.
    EXPECT_EQ(m.firstRun(), FirstRunStep::scan);
    m.stepForward();
    EXPECT_EQ(m.firstRun(), FirstRunStep::pair);
    m.stepForward();
    EXPECT_EQ(m.firstRun(), FirstRunStep::launch) << "no away step without the hub here";
    m.stepBack();
    // Back passes over the away step just as forward did, so both directions agree on which steps
    // exist.
    EXPECT_EQ(m.firstRun(), FirstRunStep::pair);
    m.stepForward();
    m.stepForward();
    // The first of these two calls goes from pair to launch, and the second goes past the last
    // step, which ends the first run.
    EXPECT_EQ(m.firstRun(), std::nullopt);
    EXPECT_TRUE(started.empty()) << "nothing installed here, so the companion app isn't opened";
}

}  // namespace
}  // namespace velto::connect
