// Away access on a fake set-up tool: real child processes, chunked output, a manual clock for the look
// rule.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/Task.h"
#include "VeltoConnect/away/AwaySetup.h"
#include "VeltoConnect/away/AwayToolRun.h"
#include "VeltoConnect/home/HomeSetup.h"
#include "VeltoKit/setup/Away.h"
#include "tests/VeltoConnect/away/AwayTool.h"
#include "tests/support/RunOnLoop.h"
#include "tests/support/TempDir.h"

namespace velto::connect {
namespace {

using namespace std::chrono_literals;
using kit::setup::AwayCheckState;
using kit::setup::AwayKind;
using kit::setup::AwayProgress;
using kit::setup::AwayStepRow;
using Strings = std::vector<std::string>;

// Drives runAwayTool and AwaySetup against shell scripts written by awayTool, then checks the
// arguments the scripts got, the lines read from them and the state the model ends in. AwayRig
// holds the directory, main loop and manual clock that a test shares between its steps: child
// processes run in real time, while run limits and the look rule pass only when the test advances
// the clock. A test writes a tool, starts a run or a look, lets the loop settle, and then reads
// rows, result and status. Writing the tool again at the same path changes what an existing model
// runs next.
struct AwayRig {
    test::TempDir dir;
    std::filesystem::path home = dir / "home";
    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date::fromUnix(1767225600)};
    int changes = 0;

    // The home directory has to be there because env() hands it to the child as HOME; the root
    // directory is only named here, not created.
    AwayRig() { std::filesystem::create_directories(home); }
    // The root given as VELTO_ROOT is the one rootArguments() repeats, so the two must name the
    // same path. PATH holds the system directories where the scripts find cat, sleep, head and tr.
    platform::Environment env() const {
        return {{"HOME", home.string()}, {"PATH", "/usr/bin:/bin"}, {"VELTO_ROOT", (dir / "root").string()}};
    }
    // An empty tool makes a model that can't set up. The change handler keeps a pointer to the
    // rig, so the rig must outlive the model; declaring the rig first in a test ensures that.
    std::unique_ptr<AwaySetup> make(std::optional<std::filesystem::path> tool) {
        auto a = std::make_unique<AwaySetup>(loop, clock, std::move(tool), env());
        a->onChange([this] { ++changes; });
        return a;
    }
    // Waits until neither a run nor a look is going, then drains what the loop still has queued. A
    // failed ASSERT leaves this helper only; the calling test goes on to its own checks.
    void settle(const AwaySetup& a) {
        ASSERT_TRUE(loop.runUntil([&] { return !a.running() && !a.looking(); }, 20s));
        loop.runUntilIdle();
    }
    Strings rootArguments() const { return {"--root", (dir / "root").string()}; }
};

// Counts a line only when its line feed is there: "a\nb" gives just "a", and empty text gives no
// lines.
Strings linesOf(const std::string& text) {
    Strings out;
    std::size_t at = 0;
    for (std::size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) out.push_back(text.substr(at, nl - at));
    return out;
}

// The script overwrites ".args" on each call, so this gives the arguments of the latest call
// alone.
Strings argumentsOf(const std::filesystem::path& tool) { return linesOf(test::readWholeFile(tool.string() + ".args")); }
// The script appends to ".calls", so the count covers every call since the rig was made. Tests
// rely on 0 for a tool that never ran and so left no file.
std::size_t callsOf(const std::filesystem::path& tool) { return linesOf(test::readWholeFile(tool.string() + ".calls")).size(); }

// Turns each line into one comparable word: its step if it has one, else its text with a "text: "
// prefix, else "?". The prefix keeps a closing sentence from passing for a step.
Strings stepsOf(const std::vector<AwayProgress>& lines) {
    Strings out;
    for (auto& l : lines) out.push_back(l.step ? *l.step : l.text ? "text: " + *l.text : "?");
    return out;
}

// ---- Tool runs

TEST(AwayToolRun, CompleteLinesReachTheHandlerOnceInOrder) {
    AwayRig rig;
    // The chunks arrive as separate writes. The first two split "installed" in the middle, so the
    // reader has to join them; the next brings three lines in one write. The third starts with a
    // line that isn't JSON, which is dropped, and the last ends without a line feed, so its
    // closing object never counts as a line.
    auto tool = test::awayTool(rig.dir, {"{\"step\":\"inst", "alled\",\"state\":\"yes\"}\n",
                                         "{\"step\":\"a\"}\n{\"step\":\"b\"}\n{\"step\":\"c\"}\n",
                                         "\xff\xfe\x80 not json\n{\"step\":\"d\",\"title\":\"\xc3\"}\n",
                                         "{\"step\":\"e\"}\n{\"done\":true,\"step\":\"never\"}"});
    // Shared with the handler, so the list lives as long as any copy of the handler does.
    auto handled = std::make_shared<std::vector<AwayProgress>>();
    auto done = test::runOnLoop(rig.loop, runAwayTool(rig.clock, tool, {"away", "status", "--json"},
                                                      [handled](const AwayProgress& l) { handled->push_back(l); }, 20s,
                                                      rig.env()));
    EXPECT_EQ(done.status, 0);
    const Strings expected{"installed", "a", "b", "c", "d", "e"};
    // The handler and the returned lines must agree: the same six lines, in the same order.
    EXPECT_EQ(stepsOf(*handled), expected);
    EXPECT_EQ(stepsOf(done.lines), expected);
    EXPECT_EQ(done.lines[0].state, "yes");
    EXPECT_EQ(done.lines[4].title, "\xEF\xBF\xBD");  // an invalid byte inside a line is replaced
    // The only object with "done" lacked its line feed, so the run has no closing line although
    // the tool exited with 0.
    EXPECT_EQ(done.closing(), nullptr);
    // The root isn't among the arguments passed in: runAwayTool adds "--root" and the path after
    // them.
    Strings args{"away", "status", "--json"};
    for (auto& a : rig.rootArguments()) args.push_back(a);
    EXPECT_EQ(argumentsOf(tool), args);
}

TEST(AwayToolRun, TheApplicationClosesARunThatWasStoppedOrCouldNotStart) {
    auto line = [](const char* step) {
        AwayProgress l;
        l.step = step;
        return l;
    };
    const std::string late(AwayToolRun::tookTooLong), none(AwayToolRun::couldNotStart);
    struct Case {
        RunResult result;
        std::vector<AwayProgress> collected;
        Strings steps;
    };
    // A run stopped at its limit (124) gets the closing sentence with or without earlier lines. A
    // 127 gets one only when no line came, because lines prove that the tool did start. Status 1
    // without output gets nothing added.
    const Case cases[] = {
        {{124, "", true}, {line("a"), line("b")}, {"a", "b", "text: " + late}},
        {{124, "", true}, {}, {"text: " + late}},
        {{127, "", false}, {}, {"text: " + none}},
        {{127, "", false}, {line("a"), line("b")}, {"a", "b"}},
        {{1, "", false}, {}, {}},
    };
    for (const auto& c : cases) {
        auto run = AwayToolRun::of(c.result, c.collected);
        EXPECT_EQ(run.status, c.result.status);
        EXPECT_EQ(stepsOf(run.lines), c.steps);
        // More lines than were collected means of() added one. It has to be the closing line, say
        // done false outright, and carry neither step nor status, so it can't be taken for
        // progress or for an answer.
        if (run.lines.size() > c.collected.size()) {
            EXPECT_EQ(run.closing(), &run.lines.back());
            EXPECT_EQ(run.lines.back().done, false);
            EXPECT_FALSE(run.lines.back().step || run.lines.back().status);
        }
    }
}

TEST(AwayToolRun, AMissingToolAndOneThatExits127) {
    AwayRig rig;
    // No file has this name, so the child can't start and the run ends with 127 and the
    // application's own sentence. The handler may be null.
    auto gone = test::runOnLoop(rig.loop, runAwayTool(rig.clock, rig.dir / "nothing-here", {"away", "status", "--json"}, nullptr,
                                                      20s, rig.env()));
    EXPECT_EQ(gone.status, 127);
    EXPECT_EQ(stepsOf(gone.lines), Strings{"text: " + std::string(AwayToolRun::couldNotStart)});

    // Here the script itself exits with 127 after two lines. The status is kept, but no sentence
    // is added that would deny the start.
    auto tool = test::awayTool(rig.dir, {"{\"step\":\"a\"}\n{\"step\":\"b\"}\n"}, 127);
    auto spoke = test::runOnLoop(rig.loop, runAwayTool(rig.clock, tool, {"away", "off", "--json"}, nullptr, 20s, rig.env()));
    EXPECT_EQ(spoke.status, 127);
    EXPECT_EQ(stepsOf(spoke.lines), (Strings{"a", "b"}));
}

TEST(AwayToolRun, HugeLinesAndBinaryOutputAreDroppedWithBoundedMemory) {
    AwayRig rig;
    // 100 MB without a line feed, then lines of binary bytes, then one good line.
    auto tool = rig.dir.write("tool/velto-setup",
                              "#!/bin/sh\nhead -c 100000000 /dev/zero | tr '\\0' 'a'\necho\n"
                              "yes \"$(printf '\\377\\376\\001{\\200}')\" | head -c 200000\necho\necho '{\"done\":true,\"text\":\"Still here.\"}'\n",
                              true);
    // The clock isn't advanced, so the 60 s limit can't cut the run short however long 100 MB
    // takes. The script prints a line feed after the long run of "a" and after the cut binary
    // output, which puts the closing object on a line of its own.
    auto done = test::runOnLoop(rig.loop, runAwayTool(rig.clock, tool, {"away", "status", "--json"}, nullptr, 60s, rig.env()));
    EXPECT_EQ(done.status, 0);
    ASSERT_NE(done.closing(), nullptr);
    EXPECT_EQ(done.closing()->text, "Still here.");
    // Neither the huge line nor a binary one, though these hold braces, leaves an entry behind.
    EXPECT_EQ(done.lines.size(), 1u);
}


TEST(AwayToolRun, ATimeOutAfterTwoLinesGivesThree) {
    AwayRig rig;
    // The gate is never opened, so the script can't end by itself and only the time limit finishes
    // the run.
    auto tool = test::awayTool(rig.dir, {"{\"step\":\"a\"}\n{\"step\":\"b\"}\n"}, 0, true);
    std::optional<AwayToolRun> done;
    // Counts lines while the run is still going; the returned list can't serve for that because it
    // comes only at the end.
    auto seen = std::make_shared<std::atomic<int>>(0);
    // The lambda captures nothing and takes everything as parameters. Captures would live in the
    // closure, which is gone once this statement ends, while the coroutine still runs; parameters
    // are kept in its frame. The references stay good because rig and done are declared before the
    // task.
    auto task = platform::spawn(rig.loop, [](AwayRig& r, std::filesystem::path t, std::optional<AwayToolRun>& out,
                                             std::shared_ptr<std::atomic<int>> lines) -> asio::awaitable<void> {
        std::vector<std::string> args{"away", "status", "--json"};
        out = co_await runAwayTool(r.clock, t, std::move(args), [lines](const kit::setup::AwayProgress&) { ++*lines; },
                                   90s, r.env());
    }(rig, tool, done, seen));
    // Both lines are in before the limit passes, however slowly the tool starts.
    ASSERT_TRUE(rig.loop.runUntil([&] { return *seen == 2; }, 20s));
    // Moves the clock by exactly the limit given above, which is enough to stop the run.
    rig.clock.advance(90s);
    ASSERT_TRUE(rig.loop.runUntil([&] { return done.has_value(); }, 20s));
    EXPECT_EQ(done->status, 124);
    // The two lines received before the stop are kept, and the application's sentence comes third.
    EXPECT_EQ(stepsOf(done->lines), (Strings{"a", "b", "text: " + std::string(AwayToolRun::tookTooLong)}));
}

// ---- The model

TEST(AwaySetup, LimitsRunOnTheClock) {
    // A look stops at 90 s; a run at its wait and 600 s more, after the lines that came.
    struct Case {
        bool look;
        AwayKind kind;
        int wait;
        double limit;
    };
    // A run's limit is its wait plus 600 s: 180 gives 780, 60 gives 660 and 0 gives 600. For
    // cloudflare the sum uses the 60 passed in, although the tool itself is told to wait 120. A
    // look has a fixed 90 s.
    const Case cases[] = {{true, AwayKind::off, 0, 90}, {false, AwayKind::tailscale, 180, 780},
                          {false, AwayKind::cloudflare, 60, 660}, {false, AwayKind::off, 0, 600}};
    for (const auto& c : cases) {
        AwayRig rig;
        auto tool = test::awayTool(rig.dir, {"{\"step\":\"installed\",\"state\":\"yes\"}\n{\"step\":\"signedIn\"}\n"}, 0, true);
        auto away = rig.make(tool);
        if (c.look)
            away->look(true);
        else
            away->run(c.kind, "velto.example.com", "", c.wait);
        // Turning off starts without rows, so two rows mean that both lines have come. A look
        // isn't waited for.
        ASSERT_TRUE(rig.loop.runUntil([&] { return c.look || away->rows().size() >= 2; }, 20s));
        // Stops half a second short, such as 779.5 of 780, and lets the loop run, so a limit that
        // is too short shows up here. The next half second reaches the limit exactly.
        rig.clock.advance(platform::Duration(c.limit - 0.5));
        rig.loop.runUntilIdle();
        EXPECT_TRUE(away->looking() || away->running()) << c.limit;
        rig.clock.advance(0.5s);
        rig.settle(*away);
        const std::string late(AwayToolRun::tookTooLong);
        // The same sentence lands in different places: a look reports it as its problem, a run as
        // its result.
        if (c.look) {
            EXPECT_EQ(away->lookProblem(), late);
        } else {
            EXPECT_EQ(away->result(), late) << c.limit;
            EXPECT_FALSE(away->worked());
            // Stopping a run doesn't take away the rows it had filled.
            EXPECT_FALSE(away->rows().empty());
        }
    }
}


TEST(AwaySetup, EachKindRunsItsArgumentsUnderItsRoot) {
    struct Case {
        AwayKind kind;
        std::string hostname, address;
        int wait;
        Strings arguments;
    };
    // Cloudflare raises a wait above 0 to at least 120: 60 becomes 120, 121 stays and 0 stays 0.
    // Tailscale passes its wait on unchanged. Blanks around a host name or address are trimmed; a
    // custom address without a scheme gets https, loses a trailing slash and keeps its port.
    // Turning off uses neither the names nor the wait.
    const Case cases[] = {
        {AwayKind::tailscale, "", "", 180, {"away", "tailscale", "--wait", "180", "--json"}},
        {AwayKind::tailscale, "", "", 0, {"away", "tailscale", "--wait", "0", "--json"}},
        {AwayKind::cloudflare, " \tvelto.example.com \t", "", 0,
         {"away", "cloudflare", "--hostname", "velto.example.com", "--wait", "0", "--json"}},
        {AwayKind::cloudflare, "velto.example.com", "", 60,
         {"away", "cloudflare", "--hostname", "velto.example.com", "--wait", "120", "--json"}},
        {AwayKind::cloudflare, "velto.example.com", "", 120,
         {"away", "cloudflare", "--hostname", "velto.example.com", "--wait", "120", "--json"}},
        {AwayKind::cloudflare, "velto.example.com", "", 121,
         {"away", "cloudflare", "--hostname", "velto.example.com", "--wait", "121", "--json"}},
        {AwayKind::off, "ignored", "ignored", 180, {"away", "off", "--json"}},
        {AwayKind::custom, "", "https://velto.example.org/", 0, {"away", "custom", "https://velto.example.org", "--json"}},
        {AwayKind::custom, "", "  velto.example.org:8443 ", 0, {"away", "custom", "https://velto.example.org:8443", "--json"}},
    };
    for (const auto& c : cases) {
        AwayRig rig;
        auto tool = test::awayTool(rig.dir, {"{\"done\":true}\n"});
        auto away = rig.make(tool);
        away->run(c.kind, c.hostname, c.address, c.wait);
        // The run counts as going as soon as run() returns, before the loop has had a turn.
        EXPECT_TRUE(away->running());
        rig.settle(*away);
        Strings expected = c.arguments;
        for (auto& a : rig.rootArguments()) expected.push_back(a);
        EXPECT_EQ(argumentsOf(tool), expected) << c.arguments[1] << " " << c.wait;
        EXPECT_TRUE(away->worked());
    }
}

TEST(AwaySetup, AnUnusableCustomAddressRunsNothing) {
    struct Case {
        std::string address;
        std::string sentencePart;
    };
    // Plain http gets a sentence of its own. A home network address, a word that looks like an
    // option and an empty address share the other.
    const Case cases[] = {
        {"http://example.org", "Phones only use an away address with https"},
        {"192.168.1.2", "Give a web address outside your home network"},
        {"-x", "Give a web address outside your home network"},
        {"", "Give a web address outside your home network"},
    };
    for (const auto& c : cases) {
        AwayRig rig;
        auto tool = test::awayTool(rig.dir, {"{\"done\":true}\n"});
        auto away = rig.make(tool);
        away->run(AwayKind::custom, "", c.address, 0);
        // The refusal is complete when run() returns. The loop still gets a turn afterwards, so a
        // child started by mistake would show in the call count.
        EXPECT_FALSE(away->running()) << c.address;
        rig.loop.runUntilIdle();
        EXPECT_EQ(callsOf(tool), 0u) << c.address;
        // Has to be an ASSERT, since the next check reads through the optional.
        ASSERT_TRUE(away->result()) << c.address;
        EXPECT_NE(away->result()->find(c.sentencePart), std::string::npos) << *away->result();
        EXPECT_FALSE(away->worked());
        // The kind is set even for a refused run, so the sentence can be shown with the kind it
        // belongs to.
        EXPECT_EQ(away->kind(), AwayKind::custom);
    }
}

TEST(AwaySetup, ACloudflareNameThatIsntAHostNameRunsNothing) {
    // The name becomes an argument of its own, so words such as "--help" must be refused before a
    // child starts. The length 18 keeps the zero byte inside the name (9 characters, the zero, 8
    // more); without it the string would end at "velto.exa" and the case would be lost.
    for (const std::string& name : std::vector<std::string>{"", "--help", "-velto.example.com", "velto example.com", "velto.example.com\n--x",
                                   std::string("velto.exa\0mple.com", 18), "https://velto.example.com", "velto..example.com",
                                   "localhost", "velto.example.com/", "vélto.example.com", "velto-.example.com"}) {
        // PrintToString escapes the zero byte and the line feed, which keeps a failure message
        // readable.
        SCOPED_TRACE(::testing::PrintToString(name));
        AwayRig rig;
        auto tool = test::awayTool(rig.dir, {"{\"done\":true}\n"});
        auto away = rig.make(tool);
        away->run(AwayKind::cloudflare, name, "", 0);
        EXPECT_FALSE(away->running());
        rig.loop.runUntilIdle();
        EXPECT_EQ(callsOf(tool), 0u);
        EXPECT_EQ(away->result(), "Give the web address as a host name only, like velto.example.com.");
    }
    // A host name, blanks around it trimmed, goes.
    for (const std::string name : {" velto.example.com\t", "a-b.c0.example"}) {
        // A hyphen inside a part is fine, as in "a-b", while one at the start or end of a part is
        // refused above.
        EXPECT_EQ(cloudflareHostProblem(name), std::nullopt) << name;
    }
}

TEST(AwaySetup, LooksWaitAMinuteOnTheUptimeClockUnlessForced) {
    AwayRig rig;
    auto tool = test::awayTool(rig.dir, {"{\"done\":true,\"status\":{\"kind\":\"tailscale\",\"working\":\"yes\"}}\n"});
    auto away = rig.make(tool);
    away->look(false);
    EXPECT_TRUE(away->looking());
    // The time is noted when the look starts, not when its answer comes.
    EXPECT_EQ(away->lookedAt(), rig.clock.now());
    away->look(true);  // one look at a time
    rig.settle(*away);
    // The second look, though forced, was ignored while the first was going, so the tool ran once.
    EXPECT_EQ(callsOf(tool), 1u);
    ASSERT_TRUE(away->status());
    EXPECT_EQ(away->status()->kind, AwayKind::tailscale);

    // After 30 s an unforced look is refused and a forced one goes. The forced look also starts
    // the minute again, which the steps below build on.
    rig.clock.advance(30s);
    away->look(false);
    EXPECT_FALSE(away->looking());
    away->look(true);
    EXPECT_TRUE(away->looking());
    rig.settle(*away);
    EXPECT_EQ(callsOf(tool), 2u);

    // A wall clock set back an hour doesn't hold the next look off.
    rig.clock.setNow(rig.clock.now() - 3600s);
    // 59 s after the forced look is 89 s after the first one, so a refusal here shows that the
    // minute counts from the latest look. One more second completes it.
    rig.clock.advance(59s);
    away->look(false);
    EXPECT_FALSE(away->looking());
    rig.clock.advance(1s);
    away->look(false);
    EXPECT_TRUE(away->looking());
    rig.settle(*away);
    EXPECT_EQ(callsOf(tool), 3u);
}

TEST(AwaySetup, NoLookWithoutAToolOrDuringARun) {
    AwayRig rig;
    auto none = rig.make(std::nullopt);
    // Without a tool both look() and run() return without doing anything, and no change is
    // announced.
    EXPECT_FALSE(none->canSetUp());
    none->look(true);
    none->run(AwayKind::tailscale, "", "", 0);
    EXPECT_FALSE(none->looking() || none->running());
    EXPECT_EQ(rig.changes, 0);

    // The closed gate holds the run open, so everything up to openGate() happens during the run.
    auto tool = test::awayTool(rig.dir, {"{\"step\":\"installed\",\"state\":\"yes\"}\n"}, 0, true);
    auto away = rig.make(tool);
    away->run(AwayKind::tailscale, "", "", 0);
    away->look(true);
    EXPECT_FALSE(away->looking());
    away->run(AwayKind::cloudflare, "x.example.com", "", 0);  // one run at a time
    EXPECT_EQ(away->kind(), AwayKind::tailscale);
    // Clearing and showing the status wait for the run.
    ASSERT_TRUE(rig.loop.runUntil([&] { return !away->rows().empty() && away->rows()[0].state == AwayCheckState::yes; }, 20s));
    // A copy, so the comparison below would notice if clear() or showStatus() touched the model's
    // rows.
    const auto rows = away->rows();
    away->clear();
    away->showStatus();
    EXPECT_EQ(away->rows(), rows);
    EXPECT_EQ(away->kind(), AwayKind::tailscale);
    test::openGate(tool);
    rig.settle(*away);
    // One call in all: neither the refused look nor the second run started a child.
    EXPECT_EQ(callsOf(tool), 1u);
    // Once the run is over, the same call takes effect and drops both the kind and the rows.
    away->clear();
    EXPECT_EQ(away->kind(), std::nullopt);
    EXPECT_TRUE(away->rows().empty());
}

TEST(AwaySetup, ALookThatGivesNoStatusSaysWhy) {
    const std::string problem = "{\"done\":false,\"text\":\"Tailscale isn't answering.\"}\n";
    struct Case {
        const char* what;
        std::vector<std::string> chunks;
        int status;
        std::optional<std::string> lookProblem;
        bool hasStatus;
    };
    // The last closing line decides, so a status followed by a closing line without one counts as
    // no status. Without any text from the tool, exit 0 gives didntSay and another status gives
    // couldntAsk. Checks that can't be read leave the status in place with an empty list.
    const Case cases[] = {
        {"a status", {"{\"done\":true,\"status\":{\"kind\":\"cloudflare\"}}\n"}, 0, std::nullopt, true},
        {"a status, then a closing line without", {"{\"done\":true,\"status\":{\"kind\":\"off\"}}\n" + problem}, 0,
         "Tailscale isn't answering.", false},
        {"no closing line, status 0", {"{\"step\":\"https\"}\n"}, 0, std::string(AwaySetup::didntSay), false},
        {"no closing line, status 1", {}, 1, std::string(AwaySetup::couldntAsk), false},
        {"a closing line without text", {"{\"done\":false}\n"}, 3, std::string(AwaySetup::couldntAsk), false},
        {"a status whose checks don't read", {"{\"done\":true,\"status\":{\"kind\":\"tailscale\",\"checks\":[{\"id\":1}]}}\n"},
         0, std::nullopt, true},
    };
    for (const auto& c : cases) {
        AwayRig rig;
        auto away = rig.make(test::awayTool(rig.dir, c.chunks, c.status));
        away->look(true);
        rig.settle(*away);
        EXPECT_EQ(away->lookProblem(), c.lookProblem) << c.what;
        EXPECT_EQ(away->status().has_value(), c.hasStatus) << c.what;
        if (c.hasStatus) {
            EXPECT_TRUE(away->status()->checks.empty()) << c.what;
        }
    }
    // A later look without a status keeps the last one.
    AwayRig rig;
    auto good = test::awayTool(rig.dir, {"{\"done\":true,\"status\":{\"kind\":\"cloudflare\"}}\n"});
    auto away = rig.make(good);
    away->look(true);
    rig.settle(*away);
    // Rewrites the script at the path the model already holds, so its next look gets the new
    // output.
    test::awayTool(rig.dir, {problem});
    away->look(true);
    rig.settle(*away);
    ASSERT_TRUE(away->status());
    // The old status and the new problem stand side by side: the failed look replaces only the
    // problem.
    EXPECT_EQ(away->status()->kind, AwayKind::cloudflare);
    EXPECT_EQ(away->lookProblem(), "Tailscale isn't answering.");
}

TEST(AwaySetup, ARunEndsWithItsWords) {
    const std::string didnt(AwaySetup::didntFinish);
    struct Case {
        const char* what;
        std::vector<std::string> chunks;
        int status;
        bool worked;
        std::optional<std::string> result;
    };
    // A run worked only if its closing line says done true and the tool exited with 0. "Set up."
    // with exit 3 therefore fails but still shows its text. A closing object without its line feed
    // isn't a line, so that run ends with didntFinish like one without any closing line.
    const Case cases[] = {
        {"done true, exit 0", {"{\"done\":true}\n"}, 0, true, std::nullopt},
        {"done true with text, exit 3", {"{\"done\":true,\"text\":\"Set up.\"}\n"}, 3, false, "Set up."},
        {"done false with text", {"{\"done\":false,\"text\":\"Sign in first.\"}\n"}, 0, false, "Sign in first."},
        {"no closing line", {"{\"step\":\"installed\"}\n"}, 0, false, didnt},
        {"a last line without its line feed", {"{\"done\":true}"}, 0, false, didnt},
        {"couldn't start", {}, 127, false, std::string(AwayToolRun::couldNotStart)},
    };
    for (const auto& c : cases) {
        AwayRig rig;
        auto away = rig.make(test::awayTool(rig.dir, c.chunks, c.status));
        away->run(AwayKind::tailscale, "", "", 0);
        rig.settle(*away);
        EXPECT_EQ(away->worked(), c.worked) << c.what;
        EXPECT_EQ(away->result(), c.result) << c.what;
        // A run whose closing line carries no status leaves the status and the time of the last
        // look unset.
        EXPECT_FALSE(away->status()) << c.what;
        EXPECT_FALSE(away->lookedAt()) << c.what;
    }
}

TEST(AwaySetup, RowsFollowTheRunAndThePhoneCheckOfItsStatus) {
    AwayRig rig;
    // Holds two checks, so the test can tell merging the phone check alone from merging all of
    // them.
    const std::string phoneNo =
        "{\"done\":true,\"status\":{\"kind\":\"tailscale\",\"working\":\"yes\",\"checks\":["
        "{\"id\":\"https\",\"title\":\"Secure address\",\"state\":\"yes\",\"detail\":\"\"},"
        "{\"id\":\"phoneAway\",\"title\":\"Your phone\",\"state\":\"no\",\"detail\":\"Open Velto off Wi-Fi.\"}]}}\n";
    auto tool = test::awayTool(rig.dir, {"{\"step\":\"installed\",\"state\":\"yes\",\"title\":\"On this Mac\"}\n",
                                         "{\"step\":\"signedIn\",\"state\":\"working\"}\n", phoneNo});
    auto away = rig.make(tool);
    away->run(AwayKind::tailscale, "", "", 0);
    // The starting rows are there as soon as run() returns, before any line has come.
    EXPECT_EQ(away->rows(), kit::setup::Away::startingRows(AwayKind::tailscale));
    rig.settle(*away);
    ASSERT_TRUE(away->status());
    // A status in a run's closing line counts as a look, so the time of the last look is set as
    // well.
    EXPECT_EQ(away->lookedAt(), rig.clock.now());
    const auto& rows = away->rows();
    // Finds a row by id and returns a copy. A missing id fails the test and gives an empty row, so
    // the checks that follow can still run.
    auto row = [&](const std::string& id) {
        auto it = std::find_if(rows.begin(), rows.end(), [&](const AwayStepRow& r) { return r.id == id; });
        EXPECT_NE(it, rows.end()) << id;
        return it == rows.end() ? AwayStepRow{} : *it;
    };
    EXPECT_EQ(row("installed").title, "On this Mac");
    EXPECT_TRUE(row("signedIn").working());
    EXPECT_EQ(row("https").state, AwayCheckState::unknown);  // only the phone check is merged
    EXPECT_EQ(row("phoneAway").state, AwayCheckState::no);
    EXPECT_EQ(row("phoneAway").title, "Your phone");
    EXPECT_EQ(row("phoneAway").detail, "Open Velto off Wi-Fi.");

    // Again for the same kind: the rows stay at the start.
    const auto before = away->rows();
    // Gated, so the rows can be compared before the new run's own line is taken in and the run
    // ends.
    test::awayTool(rig.dir, {"{\"step\":\"extra\"}\n"}, 0, true);
    away->run(AwayKind::tailscale, "", "", 180);
    EXPECT_EQ(away->rows(), before);
    EXPECT_EQ(away->result(), std::nullopt);
    away->look(true);  // refused during the run
    EXPECT_FALSE(away->looking());
    test::openGate(tool);
    rig.settle(*away);

    // Turning off starts with no rows and ends with the phone row alone.
    test::awayTool(rig.dir, {phoneNo});
    away->run(AwayKind::off, "", "", 0);
    EXPECT_TRUE(away->rows().empty());
    rig.settle(*away);
    ASSERT_EQ(away->rows().size(), 1u);
    EXPECT_EQ(away->rows()[0].id, "phoneAway");
    EXPECT_EQ(away->rows()[0].state, AwayCheckState::no);

    // Showing the status puts its checks in the rows and drops the result.
    away->showStatus();
    // The kind now comes from the status and no longer from the run that turned away access off.
    // Both checks become rows, not just the phone one.
    EXPECT_EQ(away->kind(), AwayKind::tailscale);
    EXPECT_EQ(away->rows().size(), 2u);
}

TEST(AwaySetup, ALookFillsTheRowsOfItsKindOnlyWithoutAResult) {
    AwayRig rig;
    const std::string status =
        "{\"done\":true,\"status\":{\"kind\":\"cloudflare\",\"checks\":[{\"id\":\"serving\",\"title\":\"Tunnel\","
        "\"state\":\"waiting\",\"detail\":\"\"}]}}\n";
    // This closing line has a text, so the run ends with a result; the first look below must leave
    // the rows alone because of it.
    auto tool = test::awayTool(rig.dir, {"{\"done\":false,\"text\":\"Sign in to Cloudflare.\"}\n"});
    auto away = rig.make(tool);
    away->run(AwayKind::cloudflare, "x.example.com", "", 0);
    rig.settle(*away);
    const auto afterRun = away->rows();
    test::awayTool(rig.dir, {status});
    away->look(true);
    rig.settle(*away);
    EXPECT_EQ(away->rows(), afterRun);  // the run's result is showing
    // Drops the result. The next run uses the rewritten script, which closes with done true and no
    // text, so no result stands in the way of the second look.
    away->clear();
    away->run(AwayKind::cloudflare, "x.example.com", "", 0);
    rig.settle(*away);
    ASSERT_EQ(away->result(), std::nullopt);
    away->look(true);
    rig.settle(*away);
    // The status has a single check, and its row takes the place of all the rows the run had.
    ASSERT_EQ(away->rows().size(), 1u);
    EXPECT_EQ(away->rows()[0].state, AwayCheckState::waiting);
}

TEST(AwaySetup, TheToolComesFromTheTestDesktopOrTheBundle) {
    test::TempDir dir;
    // The flag makes this file executable, unlike plain-file below; the choice of tool depends on
    // that difference.
    auto fake = dir.write("fake-setup", "#!/bin/sh\n", true);
    auto plain = dir.write("plain-file", "x");
    auto bundled = std::optional(dir.write("Resources/Velto/velto-setup", "#!/bin/sh\n", true));
    EXPECT_EQ(setupToolURL(dir / "Resources"), bundled);
    struct Case {
        platform::Environment env;
        std::optional<std::filesystem::path> bundled;
        std::optional<std::filesystem::path> tool;
    };
    // The test tool is taken only when VELTO_BOT_DESKTOP is "1" and the named file is executable,
    // and then it goes before the bundled one. With the switch at "0" or a plain file the bundled
    // tool is used, and without either there is none.
    const Case cases[] = {
        {{{"VELTO_BOT_DESKTOP", "1"}, {"VELTO_TEST_SETUP_LAUNCHER", fake.string()}}, bundled, fake},
        {{{"VELTO_BOT_DESKTOP", "1"}, {"VELTO_TEST_SETUP_LAUNCHER", fake.string()}}, std::nullopt, fake},
        {{{"VELTO_BOT_DESKTOP", "0"}, {"VELTO_TEST_SETUP_LAUNCHER", fake.string()}}, bundled, bundled},
        {{{"VELTO_BOT_DESKTOP", "1"}, {"VELTO_TEST_SETUP_LAUNCHER", plain.string()}}, bundled, bundled},
        {{{"VELTO_BOT_DESKTOP", "1"}}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(awaySetupToolURL(c.env, c.bundled), c.tool);
}

}  // namespace
}  // namespace velto::connect
