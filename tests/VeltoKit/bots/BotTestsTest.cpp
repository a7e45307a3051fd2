// Bot test records, their proofs and the two hub actions; a report as one verdict and a check as a plain
// problem.

#include "VeltoKit/bots/BotTests.h"

#include <gtest/gtest.h>

#include "VeltoKit/bots/BotTestVerdict.h"
#include "VeltoKit/providers/Provider.h"
#include "tests/VeltoKit/bots/BotsTesting.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::kit {
namespace {

using velto::test::mustRead;

// The last three fields stay empty, so problem() falls back on the usual words and action for the
// code and level. Tests that need the hub's own words, action or detail set those fields on the
// returned value.
BotCheck check(std::string code, std::string level, std::string message = "m",
               std::optional<std::string> hint = std::nullopt) {
    return BotCheck{std::move(code), std::move(level), std::move(message), std::move(hint), {}, {}, {}};
}

// Without a status the computer has no test at all, and any checks passed in are dropped. That
// differs from a test with an empty list of checks, and the proof cases need both.
BotComputerTest computer(std::string machine, bool online, std::optional<std::string> status,
                         std::vector<BotCheck> checks = {}, std::optional<std::string> problem = std::nullopt) {
    BotComputerTest c;
    c.machine = std::move(machine);
    c.online = online;
    // The date is fixed at zero because no case built with this helper looks at when the test ran.
    if (status) c.test = BotTest{*status, platform::Date{0}, std::move(checks)};
    c.problem = std::move(problem);
    return c;
}

// The level decides first, and the code matters only for a warning: on "opens", "version" or
// "signed-in" it leaves the answer open, while on "tools" it asks for attention. A level that
// isn't known, such as "odd", counts as a pass and not as a failure.
TEST(BotTestRecords, OutcomesAndProofsByLevelAndCode) {
    struct Case {
        const char* code;
        const char* level;
        BotCheckOutcome outcome;
        const char* word;
    };
    const Case cases[] = {
        {"tools", "warn", BotCheckOutcome::attention, "Look at this"},
        {"opens", "warn", BotCheckOutcome::unknown, "Not sure"},
        {"version", "warn", BotCheckOutcome::unknown, "Not sure"},
        {"signed-in", "warn", BotCheckOutcome::unknown, "Not sure"},
        {"opens", "error", BotCheckOutcome::fail, "Fail"},
        {"opens", "info", BotCheckOutcome::pass, "Pass"},
        {"program", "odd", BotCheckOutcome::pass, "Pass"},
    };
    for (const auto& c : cases) {
        const BotCheck k = check(c.code, c.level);
        EXPECT_EQ(k.outcome(), c.outcome) << c.code << " " << c.level;
        EXPECT_EQ(word(k.outcome()), c.word);
    }
    // A proof has its own word() in lower case, next to "Not sure" for a check's outcome, so the
    // two overloads can't be swapped in shown text.
    EXPECT_EQ(word(BotProof::unknown), "not sure");
    // Code and message run together: the same identity.
    EXPECT_EQ(check("a", "info", "bc").id(), check("ab", "info", "c").id());
}

// Each proof rests on its own check: "program" for installed, "signed-in" for signedIn, and
// "opens" for canRun. An error on "program" also settles canRun: in the first case "opens" only
// warns, yet the answer is no. The reverse doesn't hold, since a good "program" with no "opens"
// leaves canRun unknown. A warning or a missing check proves nothing either way.
TEST(BotTestRecords, CanRunInstalledAndSignedIn) {
    struct Case {
        std::optional<std::vector<BotCheck>> checks;  // none: no test
        BotProof canRun;
        BotProof installed;
        BotProof signedIn;
    };
    // The sixth case uses the level "ok", which isn't one of the usual words, and still gives yes
    // for signedIn, in line with odd levels counting as a pass. The last two cases tell an empty
    // test from no test; both leave all three proofs unknown.
    const Case cases[] = {
        {std::vector{check("opens", "warn"), check("program", "error")}, BotProof::no, BotProof::no, BotProof::unknown},
        {std::vector{check("opens", "warn"), check("program", "warn")}, BotProof::unknown, BotProof::unknown,
         BotProof::unknown},
        {std::vector{check("opens", "warn")}, BotProof::unknown, BotProof::unknown, BotProof::unknown},
        {std::vector{check("opens", "error"), check("program", "info")}, BotProof::no, BotProof::yes, BotProof::unknown},
        {std::vector{check("opens", "info"), check("signed-in", "error")}, BotProof::yes, BotProof::unknown, BotProof::no},
        {std::vector{check("program", "info"), check("signed-in", "ok")}, BotProof::unknown, BotProof::yes, BotProof::yes},
        {std::vector<BotCheck>{}, BotProof::unknown, BotProof::unknown, BotProof::unknown},
        {std::nullopt, BotProof::unknown, BotProof::unknown, BotProof::unknown},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        // Each tested computer gets the status "pass", even where the expected proof is no, so the
        // proofs must come from the checks and not from the overall status.
        const BotComputerTest t = c.checks ? computer("A", true, "pass", *c.checks) : computer("A", true, std::nullopt);
        EXPECT_EQ(t.canRun(), c.canRun) << i;
        EXPECT_EQ(t.installed(), c.installed) << i;
        EXPECT_EQ(t.signedIn(), c.signedIn) << i;
    }
}

// An unknown status reads "Not sure" and doesn't fail. It shares its look with "warn", so only the
// words tell those two apart.
TEST(BotTestRecords, StatusWordsAndVersionShown) {
    struct Case {
        const char* status;
        const char* words;
        StatusWord look;
    };
    const Case cases[] = {{"pass", "Ready", StatusWord::online},
                          {"warn", "Ready, with something to look at", StatusWord::unknown},
                          {"fail", "Not set up here", StatusWord::failed},
                          {"odd", "Not sure", StatusWord::unknown}};
    for (const auto& c : cases) {
        const BotTest t{c.status, platform::Date{0}, {}};
        EXPECT_EQ(t.words(), c.words);
        EXPECT_EQ(t.look(), c.look);
    }
    // The engine wins when both are set and is shown with the word "engine" before it. Clearing
    // one field at a time walks down the fallbacks: "engine 9", then the bare "1.2", then nothing.
    BotComputerTest both = computer("A", true, std::nullopt);
    both.version = "1.2";
    both.engine = "9";
    EXPECT_EQ(both.versionShown(), "engine 9");
    both.engine.reset();
    EXPECT_EQ(both.versionShown(), "1.2");
    both.version.reset();
    EXPECT_EQ(both.versionShown(), std::nullopt);
}

// Reading is strict, unlike the lenient reading of bot tools: one part without a needed field, or
// with a field of the wrong type, fails the whole reply and isn't just left out of it.
TEST(BotTestRecords, OneBadPartFailsTheReplyAndWritingLeavesOutWhatIsMissing) {
    const char* good = R"({"bot":"claude","computers":[{"machine":"A","online":true,"test":{"status":"pass",
        "at":"2026-12-01T10:00:00Z","checks":[{"code":"opens","level":"info","message":"ok"}]}}]})";
    const BotTests read = mustRead<BotTests>(good);
    ASSERT_EQ(read.computers.size(), 1u);
    // Writing isn't a copy of the text that was read. The date gains milliseconds, and the fields
    // that weren't given, such as the version, the problem, the hint and the run, don't appear at
    // all, not even as null.
    EXPECT_EQ(velto::test::written(read),
              R"({"bot":"claude","computers":[{"machine":"A","online":true,"test":{"status":"pass",)"
              R"("at":"2026-12-01T10:00:00.000Z","checks":[{"code":"opens","level":"info","message":"ok"}]}}]})");
    // One fault in each text, in order: a second computer without "online", a run without
    // "detail", a check without "message", a report without "bot", and a version given as a
    // number. The first shows that a good computer beside a bad one doesn't save the reply.
    const char* bad[] = {
        R"({"bot":"claude","computers":[{"machine":"A","online":true},{"machine":"B"}]})",
        R"({"bot":"claude","computers":[],"ran":{"computer":"A","state":"done"}})",
        R"({"bot":"claude","computers":[{"machine":"A","online":true,"test":{"status":"pass","at":"2026-12-01T10:00:00Z","checks":[{"code":"x","level":"info"}]}}]})",
        R"({"computers":[]})",
        R"({"bot":"claude","computers":[{"machine":"A","online":true,"version":7}]})",
    };
    for (const char* text : bad) EXPECT_FALSE(velto::test::read<BotTests>(text)) << text;
    // An empty "detail" is enough, where leaving it out fails the read above. The field has to be
    // there but may say nothing.
    const BotTests ran = mustRead<BotTests>(R"({"bot":"x","computers":[],"ran":{"computer":"A","state":"done","detail":""}})");
    ASSERT_TRUE(ran.ran);
    EXPECT_TRUE(ran.ran->isDone());
}

// The run is handed from the report to the provider list as it is, and both must write the same
// JSON for it. A field added to the run on one side only would break this.
TEST(BotTestRecords, ATestRunIsTheSameRecordInABotsReportAndInTheProviderList) {
    const BotTests report =
        mustRead<BotTests>(R"({"bot":"x","computers":[],"ran":{"computer":"A","state":"queued","detail":"soon"}})");
    ProviderList list{{}, report.ran};
    EXPECT_EQ(list.toJson()["ran"], report.toJson()["ran"]);
    EXPECT_EQ(list.ran, report.ran);
}

// Answers are scripted before the actions run, and the hub keeps each call in order, so the input
// and the time limit can be compared afterwards. A bot that isn't built in is sent by its raw
// word, "outside:Scout", with the prefix kept.
TEST(BotTestRecords, TheActionsSendTheBotsWordAndTheTestWaitsNinetySeconds) {
    platform::MainLoop loop;
    velto::test::RecordingHub hub;
    hub.reply("bot.tests", R"({"bot":"outside:Scout","computers":[]})");
    hub.reply("bot.test", R"({"bot":"claude","computers":[]})");
    auto listed = velto::test::runOnLoop(loop, botTests(hub, BotID::unknown("outside:Scout")));
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->bot, "outside:Scout");
    auto ran = velto::test::runOnLoop(loop, runBotTest(hub, BotID::claude(), "Studio"));
    ASSERT_TRUE(ran);
    // The size is asserted, not just expected, because the lines below index both calls.
    ASSERT_EQ(hub.calls.size(), 2u);
    EXPECT_EQ(hub.calls[0].input.dump(), R"({"bot":"outside:Scout"})");
    // Listing sets no time limit of its own, while running a test asks for ninety seconds.
    EXPECT_EQ(hub.calls[0].timeout, std::nullopt);
    EXPECT_EQ(hub.calls[1].input.dump(), R"({"bot":"claude","computer":"Studio"})");
    EXPECT_EQ(hub.calls[1].timeout, platform::Duration(90));
}

// Only an info check may show its own message, and only when it reads as plain words. Messages
// with a path or a command, such as "Read ~/x" or "ran curl fine", give way to a general sentence.
// For other levels the code picks the sentence, and the level can change it: "signed-in" as an
// error offers signing in, as a warning only another try. A code without a sentence, such as
// "disk", gets the general one and no action.
TEST(BotCheckWords, SentencesAndUsualActionsByLevelAndCode) {
    using A = ProblemAction;
    struct Case {
        const char* level;
        const char* code;
        const char* message;
        const char* words;
        std::optional<ProblemAction> action;
    };
    const Case cases[] = {
        {"info", "opens", "All good here", "All good here", std::nullopt},
        {"info", "opens", "Read ~/x", "Scout passed this check.", std::nullopt},
        {"info", "program", "Found at /usr/bin", "Scout passed this check.", std::nullopt},
        {"info", "tools", "ran curl fine", "Scout passed this check.", std::nullopt},
        {"error", "program", "m", "Scout isn't on this computer yet, so set it up to use it here.", A::setUp},
        {"warn", "adapter", "m", "Velto can't talk to Scout on this computer yet, so it needs a one-time setup.", A::setUp},
        {"warn", "version", "m", "Velto couldn't tell which Scout version it uses here.", A::tryAgain},
        {"error", "engine", "m", "Velto couldn't tell which Scout version it uses here.", A::tryAgain},
        {"warn", "model-too-old", "m",
         "Scout here is too old for the model it's set to use, so update it on this computer.", A::setUp},
        {"error", "opens", "m", "Scout didn't open a chat, so try again.", A::tryAgain},
        {"error", "signed-in", "m", "Scout isn't signed in on this computer, so sign in to use it here.", A::signIn},
        {"warn", "signed-in", "m", "Velto couldn't tell whether Scout is signed in, so check again.", A::tryAgain},
        {"warn", "skills", "m", "Velto can't add skills to Scout here.", std::nullopt},
        {"warn", "tools", "m", "Scout doesn't have Velto's tools yet, so add them on this computer.", A::setUp},
        {"error", "disk", "m", "Scout has something to look at on this computer.", std::nullopt},
    };
    for (const auto& c : cases) {
        const PlainProblem p = problem(check(c.code, c.level, c.message), "Scout");
        EXPECT_EQ(p.words, c.words) << c.level << " " << c.code;
        EXPECT_EQ(p.action, c.action) << c.level << " " << c.code;
        // The raw message is kept as the detail in every case, so nothing is lost when the
        // sentence replaces it.
        EXPECT_EQ(p.detail, c.message);
    }
}

// The hub's own words and action win over the usual ones, each judged apart. An action that isn't
// known, such as "reboot", is ignored: with the usual words the usual action stays, but with the
// hub's own words there is no action, since the usual one might not fit them. Empty words count as
// none.
TEST(BotCheckWords, OwnWordsOwnActionAndDetail) {
    struct Case {
        std::optional<std::string> words;
        std::optional<std::string> action;
        const char* shown;
        std::optional<ProblemAction> expected;
    };
    const Case cases[] = {
        {std::nullopt, "try-again", "Scout isn't signed in on this computer, so sign in to use it here.",
         ProblemAction::tryAgain},
        {"Sign in again.", "reboot", "Sign in again.", std::nullopt},
        {"Sign in again.", "sign-in", "Sign in again.", ProblemAction::signIn},
        {std::nullopt, "reboot", "Scout isn't signed in on this computer, so sign in to use it here.",
         ProblemAction::signIn},
        {"", std::nullopt, "Scout isn't signed in on this computer, so sign in to use it here.", ProblemAction::signIn},
    };
    for (const auto& c : cases) {
        // Message and hint are joined by a line break into the detail, whichever words are shown
        // above it.
        BotCheck k = check("signed-in", "error", "Token expired", "Run login");
        k.words = c.words;
        k.action = c.action;
        const PlainProblem p = problem(k, "Scout");
        EXPECT_EQ(p.words, c.shown);
        EXPECT_EQ(p.action, c.expected);
        EXPECT_EQ(p.detail, "Token expired\nRun login");
    }
    // A detail from the hub replaces both message and hint; "msg" and "hint" don't show up in the
    // result.
    BotCheck withDetail = check("tools", "warn", "msg", "hint");
    withDetail.detail = "The hub's words";
    EXPECT_EQ(problem(withDetail, "Scout").detail, "The hub's words");
}

// Only computers that are on count. Among those a failure outweighs everything, then a missing or
// unknown status makes the verdict unsure, and only when each one has passed or warned is the bot
// ready.
TEST(BotVerdict, ReportCases) {
    // The expected sentences are English down to the joining of names, as in "A, B, and C", so the
    // language is fixed before a verdict is made.
    bots_testing::pinEnglish();
    using R = BotTestVerdict::Result;
    const BotCheck warnTools = check("tools", "warn", "no tools", "add them");
    const BotCheck errorProgram = check("program", "error", "not found");
    struct Case {
        const char* label;
        std::vector<BotComputerTest> computers;
        BotTestVerdict verdict;
    };
    // Shared by the empty report and the one where every computer is off: an old "fail" from a
    // computer that is off must not turn the verdict into a failure.
    const std::string none = "No computer with Scout is on right now, so there's nothing to test yet.";
    // A failure's detail comes from the first error: on B the "opens" warning is passed over for
    // "not found". Without an error it is the computer's own problem, "Disk full", and without
    // that a fixed sentence. Computers that are off stay out of the sentences, so D isn't named
    // among the failed nor C among the untested. When all have passed, warnings are counted: one
    // info and one warning make "one thing to look at", with that check's message and hint as the
    // detail.
    const Case cases[] = {
        {"none listed", {}, {R::notSure, none, std::nullopt, std::nullopt}},
        {"all offline", {computer("A", false, "fail")}, {R::notSure, none, std::nullopt, std::nullopt}},
        {"one failed, one passed",
         {computer("A", true, "pass"), computer("B", true, "fail", {check("opens", "warn"), errorProgram})},
         {R::fail, "Scout can't run on B yet, so fix the item marked under it.", "not found", std::nullopt}},
        {"failed with warnings only",
         {computer("A", true, "fail", {check("opens", "warn")})},
         {R::fail, "Scout can't run on A yet, so fix the item marked under it.", "It can't run there.", std::nullopt}},
        {"failed with its problem",
         {computer("A", true, "fail", {}, "Disk full")},
         {R::fail, "Scout can't run on A yet, so fix the item marked under it.", "Disk full", std::nullopt}},
        {"three failed",
         {computer("A", true, "fail"), computer("B", true, "fail"), computer("C", true, "fail"),
          computer("D", false, "fail")},
         {R::fail, "Scout can't run on A, B, and C yet, so fix the item marked under it.", "It can't run there.",
          std::nullopt}},
        {"one passed, one untested",
         {computer("A", true, "pass"), computer("B", true, std::nullopt), computer("C", false, std::nullopt)},
         {R::notSure, "B hasn't reported on Scout yet, so Velto can't say if it's ready.", std::nullopt,
          ProblemAction::tryAgain}},
        {"a status of another word",
         {computer("A", true, "odd"), computer("B", true, std::nullopt)},
         {R::notSure, "A and B hasn't reported on Scout yet, so Velto can't say if it's ready.", std::nullopt,
          ProblemAction::tryAgain}},
        {"both passed, the second warned",
         {computer("A", true, "pass", {check("opens", "info")}), computer("B", true, "warn", {warnTools})},
         {R::pass,
          "Scout is ready on A and B, with one thing to look at: Scout doesn't have Velto's tools yet, so add "
          "them on this computer.",
          "no tools\nadd them", std::nullopt}},
        {"all passed", {computer("A", true, "pass"), computer("B", false, std::nullopt)},
         {R::pass, "Scout is ready on A.", std::nullopt, std::nullopt}},
    };
    for (const auto& c : cases) {
        // Each report also carries a finished run on A, and no verdict changes for it: with no
        // computers listed there is still nothing to test. The sentences use the name passed in,
        // "Scout", and not the report's bot word.
        BotTests tests{"claude", c.computers, BotTestRan{"A", "done", "x"}};
        EXPECT_EQ(verdict(tests, "Scout"), c.verdict) << c.label;
    }
}

}  // namespace
}  // namespace velto::kit
