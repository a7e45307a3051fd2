// What the central model makes of the connect folder as a whole: the menu-bar mark and percent, a read
// that changes nothing announcing nothing, and the first run it picks from the files it finds at start.

#include <gtest/gtest.h>

#include "Platform/foundation/AtomicFile.h"
#include "Platform/foundation/Date.h"
#include "tests/VeltoConnect/app/ConnectModelFixture.h"
#include "tests/VeltoConnect/home/FakeSetupTool.h"

namespace velto::connect {
namespace {

using platform::Date;
using platform::Duration;

// Builds reads in memory, so that a test can hand apply() exact bytes and stamps without a folder
// on disk. The first-run test writes real files instead, because the choice it checks is made
// while the model is built and started.
struct ConnectModelReadsTest : test::ConnectModelFixture {
    // `connection` is pasted in unescaped, so it has to be a plain word. The bots and features
    // stay empty, which leaves the stamp and the connection as the only differences between two
    // states.
    std::string stateAt(Date at, const std::string& connection) const {
        return R"({"at":")" + platform::iso8601::writeMillis(at) + R"(","machine":"m","hub":"","connection":")" +
               connection + R"(","running":[],"bots":[],"features":[]})";
    }
    // Nullopt stands for a missing file and any text for one that is there, even if it can't be
    // decoded. The model tells the two apart: no state gives a warning mark, "{" an outline.
    ConnectFileBytes readOf(std::optional<std::string> state) const {
        ConnectFileBytes bytes;
        bytes.stateThere = state.has_value();
        bytes.state = std::move(state);
        return bytes;
    }
    // std::to_string writes 82 as "82.000000", so a percent of "82%" also shows that the model
    // drops the empty fraction.
    std::string usageResetting(Date at, double used) const {
        return R"({"accounts":[{"bot":"claude","limits":[{"id":"five_hour","label":"5-hour","usedPercent":)" +
               std::to_string(used) + R"(,"resetsAt":")" + platform::iso8601::writeMillis(at) + R"("}]}]})";
    }
};

TEST_F(ConnectModelReadsTest, TheMarkFollowsTheHealthOfTheRead) {
    auto& m = make();
    const Date now = clock.now();
    struct Case {
        const char* name;
        std::optional<std::string> state;
        Mark mark;
    };
    // A stamp too far from now outweighs a good connection word, in both directions: "connected"
    // is filled when stamped now, but a warning at 45 s behind or ahead.
    const Case cases[] = {
        {"online", stateAt(now, "connected"), Mark::filled},
        {"no state: not set up", std::nullopt, Mark::warning},
        {"unreadable: not checked", "{", Mark::outline},
        {"connecting", stateAt(now, "connecting"), Mark::outline},
        {"waiting for approval", stateAt(now, "pairing"), Mark::warning},
        {"removed", stateAt(now, "refused"), Mark::warning},
        {"a word it doesn't know: not checked", stateAt(now, "dreaming"), Mark::outline},
        {"stamped 45 s ago: not running", stateAt(now - Duration(45), "connected"), Mark::warning},
        {"stamped 45 s ahead: not running", stateAt(now + Duration(45), "connected"), Mark::warning},
    };
    // One model takes the cases in turn, so a mark left over from the read before would fail the
    // next case.
    for (const Case& c : cases) {
        m.apply(readOf(c.state));
        EXPECT_EQ(m.mark(), c.mark) << c.name;
    }
}

TEST_F(ConnectModelReadsTest, TheSameReadAppliedAgainAnnouncesNothingUnlessTimeMovedItsWords) {
    auto& m = make();
    ConnectFileBytes read = readOf(stateAt(clock.now(), "connected"));
    read.shares = R"({"off":["files","photos"]})";
    // The two times are chosen to run out apart: 31 s on, the state is too old but the window has
    // 29 s left; 61 s on, the window has been over for 1 s.
    read.usage = usageResetting(clock.now() + Duration(60), 82);
    m.apply(read);
    EXPECT_EQ(m.mark(), Mark::filled);
    EXPECT_EQ(m.percent(), "82%");
    EXPECT_EQ(m.off(), (std::set<std::string>{"files", "photos"}));

    int heard = 0;
    // Registered after the first apply, which does change the model, so that the count starts from
    // a settled one.
    m.onChange([&] { ++heard; });
    m.apply(read);
    EXPECT_EQ(heard, 0);
    // The names are compared as a set: another order and a second "photos" still make the same
    // two.
    read.shares = R"({"off":["photos","files","photos"]})";
    m.apply(read);
    EXPECT_EQ(heard, 0) << "the same names in another order";

    // Only the wall clock moves, so that the model's own looks stay asleep.
    clock.setNow(clock.now() + Duration(31));
    heard = 0;
    m.apply(read);
    EXPECT_EQ(m.mark(), Mark::warning) << "the agents' stamp grew old";
    clock.setNow(clock.now() + Duration(30));
    m.apply(read);
    EXPECT_EQ(m.percent(), std::nullopt) << "the window has reset";
    // One announcement for the mark at 31 s and one for the percent at 61 s, though the bytes
    // stayed the same.
    EXPECT_EQ(heard, 2);

    read.usage.reset();
    // The state is still 61 s old here: the percent depends on the usage window, not on the health
    // of the agents.
    read.usage = usageResetting(clock.now() + Duration(3600), 90);
    m.apply(read);
    EXPECT_EQ(m.percent(), "90%");
    read.usage.reset();
    m.apply(read);
    EXPECT_EQ(m.usage(), std::nullopt);
    EXPECT_EQ(m.percent(), std::nullopt) << "the usage file removed";
}

TEST_F(ConnectModelReadsTest, TheFirstRunFollowsTheFilesFoundAtStart) {
    // The trailing fields have defaults, so a row can stop after the last one it cares about.
    struct Case {
        const char* name;
        std::optional<std::string> appJson;
        bool online = false;
        bool tool = false;
        std::optional<std::string> testFirstRun = std::nullopt;
        bool testDesktop = false;
        std::optional<FirstRunStep> firstRun = std::nullopt;
        // What "app.json" then holds: none when construction wrote nothing.
        std::optional<AppNotes> written = std::nullopt;
    };
    const std::string began = R"({"firstRunBegan":true,"welcomed":false})";
    AppNotes begun;
    begun.firstRunBegan = true;
    AppNotes working;
    working.welcomed = true;
    working.loginTaken = true;
    // In "began in an earlier run" the connection already works, yet the first run resumes at the
    // scan: a first run that was begun outweighs the check that would otherwise mark the computer
    // as welcomed.
    const Case cases[] = {
        {"a fresh user with the set-up tool", std::nullopt, false, true, std::nullopt, false, FirstRunStep::scan,
         begun},
        {"nothing to set up with", std::nullopt},
        {"this computer already works", std::nullopt, true, false, std::nullopt, false, std::nullopt,
         working},
        {"welcomed before", R"({"welcomed":true})", false, true},
        {"a broken app.json and nothing to set up", R"({"welcomed":tr)"},
        {"a broken app.json reads as a fresh user", R"({"welcomed":tr)", false, true, std::nullopt, false,
         FirstRunStep::scan, begun},
        {"began in an earlier run", began, true, false, std::nullopt, false, FirstRunStep::scan},
        {"the test desktop's away step", R"({"welcomed":true})", false, false, "away", true, FirstRunStep::away},
        {"the test desktop's none", std::nullopt, false, true, "none", true},
        {"a test word it doesn't know", std::nullopt, false, true, "later", true, FirstRunStep::scan,
         begun},
        {"a test step without the test desktop", R"({"welcomed":true})", false, false, "away", false},
    };
    for (const Case& c : cases) {
        // The fixture's folder, environment and tool outlive a model, so each is put back before
        // the next case; otherwise one case's app.json or test word would decide another's first
        // run.
        std::filesystem::remove_all(folder());
        environment.erase("VELTO_BOT_DESKTOP");
        environment.erase("VELTO_TEST_FIRST_RUN");
        if (c.testDesktop) environment["VELTO_BOT_DESKTOP"] = "1";
        if (c.testFirstRun) environment["VELTO_TEST_FIRST_RUN"] = *c.testFirstRun;
        if (c.appJson) temp.write("connect/app.json", *c.appJson);
        if (c.online) temp.write("connect/state.json", stateAt(clock.now(), "connected"));
        setupTool.reset();
        if (c.tool) setupTool = velto::test::fakeSetupTool(temp, {});
        auto& m = make();
        EXPECT_EQ(m.firstRun(), c.firstRun) << c.name;
        const std::string app = temp.read("connect/app.json");
        // Where a write is expected the decoded notes are compared, not the text. Otherwise the
        // file must be character for character what the case put there, and a broken one is left
        // as it was; a missing file reads as "".
        if (c.written)
            EXPECT_EQ(AppNotes::decode(app).value(), *c.written) << c.name << ": " << app;
        else
            EXPECT_EQ(app, c.appJson.value_or("")) << c.name;
        // The model goes first and the loop is drained after it, so that nothing still queued runs
        // into the next case's files.
        model.reset();
        loop.runUntilIdle();
    }
}

}  // namespace
}  // namespace velto::connect
