// The providers model: the copy choice and its file, the context handed to the rows, and settling against
// what the agents report.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/dispatch/BackgroundPool.h"
#include "Platform/log/LogCapture.h"
#include "VeltoConnect/connect/ConnectFileBytes.h"
#include "VeltoConnect/providers/ProviderSetup.h"
#include "tests/support/TempDir.h"

namespace velto::connect {
namespace {

using platform::Date;
using platform::Duration;

// Runs ProviderSetup against a scratch folder and a clock the tests move by hand. A pick or an
// own-copy ask is saved to choices.json and stays in memory under the bot's id if that save
// worked; the follow-up runs either way. context() weighs what is held against the agents' line to
// give a row its choice, and settle() drops what the agents have caught up with. Members are built
// top to bottom and destroyed in reverse, so the folder and the loop must stay above the setup
// that is given them.
struct ProviderSetupTest : ::testing::Test {
    test::TempDir temp;
    platform::MainLoop loop;
    platform::ManualClock clock{loop, Date::fromUnix(1741082400)};
    platform::BackgroundPool pool{loop, 2};
    ProviderSetup setup{loop, clock, pool, {{"HOME", (temp / "home").string()}}, temp / "connect"};
    int followUps = 0;
    std::function<void()> then = [this] { ++followUps; };

    std::string choices() { return temp.read("connect/choices.json"); }
    // Reads the file afresh on each call. A missing id or key gives a JSON null through the
    // non-const operator[], and get then throws, so the test fails instead of comparing with an
    // empty string.
    std::string entry(const std::string& id, const std::string& key) {
        auto all = nlohmann::json::parse(choices());
        return all[id][key].get<std::string>();
    }
};

TEST_F(ProviderSetupTest, PickingTheSameChoiceTwiceWritesOnceAndAsksOnce) {
    setup.pick(ProviderChoice::computer, "codex", then);
    EXPECT_EQ(followUps, 1);
    EXPECT_EQ(entry("codex", "mode"), "linked");
    // With the file gone, a second save would show up as a new file.
    std::filesystem::remove(temp / "connect/choices.json");
    setup.pick(ProviderChoice::computer, "codex", then);
    EXPECT_EQ(followUps, 1);
    EXPECT_FALSE(std::filesystem::exists(temp / "connect/choices.json")) << "written again";
    setup.pick(ProviderChoice::ownCopy, "codex", then);
    EXPECT_EQ(followUps, 2);
    EXPECT_EQ(entry("codex", "mode"), "separate");
}

TEST_F(ProviderSetupTest, AnOwnCopyAskAlwaysWritesAFreshStamp) {
    setup.askOwnCopy("claude", clock.now(), then);
    EXPECT_EQ(entry("claude", "install"), "2025-03-04T10:00:00.000Z");
    EXPECT_EQ(entry("claude", "mode"), "separate");
    clock.advance(Duration(1.5));
    // The mode is separate already, yet the ask isn't skipped as a repeated pick is: 1.5 seconds
    // on, the stamp moves from 00.000 to 01.500.
    setup.askOwnCopy("claude", clock.now(), then);
    EXPECT_EQ(entry("claude", "install"), "2025-03-04T10:00:01.500Z");
    EXPECT_EQ(followUps, 2);
    EXPECT_EQ(setup.picks().at("claude"), ProviderChoice::ownCopy);
}

TEST_F(ProviderSetupTest, AChoiceThatCantBeWrittenKeepsNoPickLogsOneLineAndStillFollowsUp) {
    // A non-empty folder can be neither opened for writing nor replaced by a file, so both saves
    // below fail.
    temp.write("connect/choices.json/keep", "");  // a folder where the file goes
    platform::LogCapture log;
    setup.pick(ProviderChoice::computer, "codex", then);
    setup.askOwnCopy("claude", clock.now(), then);
    EXPECT_EQ(followUps, 2);
    EXPECT_TRUE(setup.picks().empty());
    EXPECT_TRUE(setup.ownAsks().empty());
    const auto lines = log.messages("providers");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("Couldn't save the choice for codex: ", 0), 0u) << lines[0];
}

BotLine lineWith(std::optional<ConnectState::Home> home, std::optional<ConnectState::Own> own = std::nullopt) {
    BotLine line;
    line.id = "codex";
    line.name = "Codex";
    line.home = std::move(home);
    line.own = std::move(own);
    return line;
}

ConnectState::Home home(std::string mode, std::optional<std::string> asked = std::nullopt,
                        std::optional<bool> picked = std::nullopt) {
    ConnectState::Home h;
    h.mode = std::move(mode);
    h.asked = std::move(asked);
    h.picked = picked;
    return h;
}

TEST_F(ProviderSetupTest, TheChoiceFromTheAgentsWords) {
    struct Case {
        const char* what;
        std::optional<ConnectState::Home> home;
        bool online;
        ProviderChoice choice;
    };
    // Linked without a picked flag means the computer's copy only while online; offline it falls
    // back to the own copy. An unfamiliar word, here shared, gives computer even offline.
    const Case cases[] = {
        {"no home record", std::nullopt, true, ProviderChoice::ownCopy},
        {"linked, offline", home("linked"), false, ProviderChoice::ownCopy},
        {"linked, online", home("linked"), true, ProviderChoice::computer},
        {"linked, picked, offline", home("linked", std::nullopt, true), false, ProviderChoice::computer},
        {"unknown word", home("shared"), false, ProviderChoice::computer},
        {"asked wins over mode", home("linked", "separate"), true, ProviderChoice::ownCopy},
    };
    for (const Case& c : cases)
        EXPECT_EQ(setup.context(lineWith(c.home), c.online, clock.now()).choice, c.choice) << c.what;
    // Stored after the table because a held pick beats the agents' words and would decide the rows
    // above.
    setup.pick(ProviderChoice::computer, "codex", nullptr);
    EXPECT_EQ(setup.context(lineWith(home("separate")), true, clock.now()).choice, ProviderChoice::computer)
        << "a local pick wins";
}

TEST_F(ProviderSetupTest, AnOwnCopyAskShowsForTwentySecondsExactly) {
    const Date asked = clock.now();
    setup.askOwnCopy("codex", asked, nullptr);
    // The window excludes its end: 19.999 seconds after the ask it still shows, at 20 it doesn't.
    // context() takes the time as an argument, so the clock stays put, and it leaves the expired
    // ask in the map.
    EXPECT_TRUE(setup.context(lineWith(std::nullopt), true, asked + Duration(19.999)).ownAsked);
    EXPECT_FALSE(setup.context(lineWith(std::nullopt), true, asked + Duration(20)).ownAsked);
    EXPECT_EQ(setup.ownAsks().size(), 1u) << "still stored";
}

TEST_F(ProviderSetupTest, SettlingDropsAPickOnceTheAgentsAgreeAndAnAskOnceTheyTookItUp) {
    setup.pick(ProviderChoice::computer, "codex", nullptr);
    struct Step {
        const char* what;
        std::optional<ConnectState::Home> home;
        bool online;
        bool pickStays;
    };
    // The steps share one pick, so the one that drops it comes last. Mode and asked must both say
    // linked, and the bot must be online or picked: step two fails on the latter, step three lacks
    // asked, and step four passes offline because picked is true.
    const Step steps[] = {
        {"agents still say separate", home("separate", "separate", true), true, true},
        {"agree, but not picked and offline", home("linked", "linked"), false, true},
        {"no asked word", home("linked", std::nullopt, true), true, true},
        {"agree and picked", home("linked", "linked", true), false, false},
    };
    for (const Step& s : steps) {
        setup.settle({lineWith(s.home)}, s.online);
        EXPECT_EQ(setup.picks().count("codex") == 1, s.pickStays) << s.what;
    }
    setup.askOwnCopy("codex", clock.now(), nullptr);
    setup.settle({lineWith(std::nullopt, ConnectState::Own{})}, true);
    EXPECT_EQ(setup.ownAsks().size(), 1u) << "an own copy in state none keeps the ask";
    ConnectState::Own installing;
    installing.state = ConnectState::Own::State::installing;
    setup.settle({lineWith(std::nullopt, installing)}, true);
    EXPECT_TRUE(setup.ownAsks().empty());
}

TEST_F(ProviderSetupTest, ChangesAreAnnouncedOnlyWhenAMapChanges) {
    int heard = 0;
    setup.onChange([&] { ++heard; });
    setup.askTerminalFix("codex");
    // The id is in the map already, so nothing changes and no listener is called; the settle below
    // finds nothing to drop and is silent too.
    setup.askTerminalFix("codex");
    EXPECT_EQ(heard, 1);
    setup.settle({lineWith(std::nullopt)}, true);
    EXPECT_EQ(heard, 1);
}

}  // namespace
}  // namespace velto::connect
