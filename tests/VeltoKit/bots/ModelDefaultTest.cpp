/*
 * Checks how a picked model becomes a stored default and how the saver sends it, against a
 * recording hub on a manual clock. The rules work on a model control: the default entry is stored
 * as an empty string, and a stored value is matched back to a choice. The saver then takes one of
 * two ways: a provider bot's pick goes to the hub settings, which have to be read first, and a
 * made bot's goes out as bot.update. The hub holds a save's reply open until the clock moves, so
 * the tests can look at the saver in the middle of a save.
 */
#include "VeltoKit/bots/ModelDefault.h"

#include <gtest/gtest.h>

#include <thread>

#include "Platform/dispatch/Task.h"
#include "VeltoKit/bots/ModelDefaultSaver.h"
#include "VeltoKit/discovery/HubSettingsModel.h"
#include "VeltoKit/problems/PlainWords.h"
#include "tests/VeltoKit/bots/BotsTesting.h"
#include "tests/support/RunOnLoop.h"
#include "tests/support/SequenceFaults.h"

namespace velto::kit {
namespace {

using namespace std::chrono_literals;
using bots_testing::CountedIds;
using bots_testing::QueuedHub;

// Leaving usual out gives a control that names no usual model, which changes what valueToSave
// returns.
BotControl modelControl(std::vector<ControlChoice> choices, std::optional<std::string> usual = std::nullopt) {
    BotControl c;
    c.id = "model";
    c.category = "model";
    c.choices = std::move(choices);
    c.usual = std::move(usual);
    return c;
}

// The value m1 does not say it is the default; its label does, and the rules go by that.
const BotControl withDefault = modelControl({{"m1", "Default (recommended)"}, {"m2", "Large"}});

// The label has to start with the word default, after blanks and in either case. A hyphen, space
// or end closes the word, while a letter or underscore carries it on, so "default-x" counts and
// "default_x" does not.
TEST(ModelDefault, DefaultEntries) {
    struct Case {
        const char* label;
        bool isDefault;
    };
    const Case cases[] = {{"Default (recommended)", true}, {"default", true},    {"  default", true},
                          {"\tDEFAULT", true},             {"default-x", true},  {"Defaults", false},
                          {"by default", false},           {"Defaulted", false}, {"default_x", false},
                          {"", false}};
    for (const auto& c : cases) EXPECT_EQ(ModelDefault::isDefaultEntry(c.label), c.isDefault) << c.label;
}

// A default entry is stored as an empty string, and so is the usual model when the control also
// has a default entry: with usual m2, picking m2 gives "". Without such an entry m2 stays "m2". A
// value that is not among the choices, such as "M1" beside m1, is kept as it is.
TEST(ModelDefault, ValueToSave) {
    struct Case {
        BotControl control;
        std::string picked;
        std::string stored;
    };
    const Case cases[] = {
        {withDefault, "m1", ""},
        {withDefault, "m2", "m2"},
        {modelControl({{"m1", "Default (recommended)"}, {"m2", "Large"}}, "m2"), "m2", ""},
        {modelControl({{"a", "Small"}, {"b", "Default"}}), "a", "a"},
        {modelControl({{"a", "Small"}, {"b", "Default"}}), "b", ""},
        {modelControl({{"m1", "Small"}, {"m2", "Large"}}, "m2"), "m2", "m2"},
        {modelControl({{"m1", "Default"}}), "M1", "M1"},
        {modelControl({}), "x", "x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ModelDefault::valueToSave(c.picked, c.control), c.stored) << c.picked;
        EXPECT_EQ(ModelDefault::row(c.picked, c.control), c.stored);
    }
}

// No saved value means not known, so no choice is marked. An empty one means the default, which
// marks m1, and a plain "m1" marks the same entry.
TEST(ModelDefault, IsSaved) {
    struct Case {
        std::optional<std::string> saved;
        std::string choice;
        bool isSaved;
    };
    const Case cases[] = {
        {std::nullopt, "m1", false}, {std::nullopt, "m2", false}, {"", "m1", true},  {"", "m2", false},
        {"m2", "m2", true},          {"m2", "m1", false},         {"m1", "m1", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ModelDefault::isSaved(c.saved, c.choice, withDefault), c.isSaved) << c.saved.value_or("none") << c.choice;
}

// The id and model are put into the JSON unescaped, so they must not hold quotes or backslashes.
std::string madeReply(const std::string& id, const std::string& model) {
    return R"({"bot":{"id":")" + id + R"(","name":"N","provider":"claude","model":")" + model +
           R"(","effort":"","instructions":"","approval":"auto","places":[]}})";
}

// The made flag decides where the saver stores the default: on the bot itself or in the hub
// settings.
Bot bot(const std::string& id, bool made) {
    auto b = platform::json::decode<Bot>(R"({"id":"x","name":"x","machine":"","online":true})").value();
    b.id = BotID::fromRaw(id);
    b.name = id;
    b.made = made;
    return b;
}

// Only Claude's scope has a setting here. The same text also answers set and reset, so those
// replies report m1 whatever was sent.
const std::string settingsText =
    R"({"seq":1,"groups":[],"settings":[{"scope":"bot:claude","key":"chats.model","type":"choice",)"
    R"("choices":[{"value":"m1","label":"Default"},{"value":"m2","label":"Large"}],"default":"m1","value":"m1","seq":1}]})";

struct ModelDefaultSaverTest : ::testing::Test {
    // Members are built from top to bottom and destroyed in reverse. The context and the hub take
    // references to the ones above them, so those come first.
    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date{0}};
    ReadingPace pace;
    HubSignals signals;
    HubReaderContext context{loop, clock, pace, signals};
    std::shared_ptr<QueuedHub> hub = std::make_shared<QueuedHub>(clock);
    std::shared_ptr<HubSettingsModel> settings = HubSettingsModel::make(context, hub);
    CountedIds ids;
    // std::ref lets the saver count on the fixture's own ids object instead of a copy.
    std::shared_ptr<ModelDefaultSaver> saver = ModelDefaultSaver::create(hub, std::ref(ids));
    // Declared last, so the tasks go before the hub, clock and loop they run on.
    std::vector<platform::Task> tasks;

    ModelDefaultSaverTest() {
        hub->reply("settings.read", settingsText);
        hub->reply("settings.history", R"({"changes":[]})");
        hub->reply("settings.set", settingsText);
        hub->reply("settings.reset", settingsText);
        // These replies wait one second on the manual clock. Reads are not slow, so they finish as
        // soon as the loop runs.
        hub->slow = {"bot.update", "settings.set", "settings.reset"};
    }
    void readSettings() {
        test::runOnLoop(loop, [](std::shared_ptr<HubSettingsModel> m) -> asio::awaitable<bool> {
            co_await m->list->refresh();
            co_return true;
        }(settings));
    }
    // Returns with the save still under way when it sends a slow action; answer() lets the reply
    // through.
    void make(const std::string& picked, const Bot& b) {
        tasks.push_back(platform::spawn(loop, saver->make(picked, withDefault, b, *settings)));
        loop.runUntilIdle();
    }
    // One second is the length of a slow reply.
    void answer() {
        clock.advance(1s);
        loop.runUntilIdle();
    }
};

TEST_F(ModelDefaultSaverTest, AProviderBotsDefaultIsItsHubSetting) {
    const Bot claude = bot("claude", false);
    make("m2", claude);
    EXPECT_TRUE(hub->calls.empty()) << "settings not read yet: nothing to change";
    EXPECT_EQ(saver->saved(claude, *settings), std::nullopt);

    readSettings();
    EXPECT_EQ(saver->saved(claude, *settings), "m1");
    make("m2", claude);
    // The set's reply is still held open, so this value does not come from the hub.
    EXPECT_EQ(saver->saved(claude, *settings), "m2") << "shown at once";
    ASSERT_EQ(hub->callsOf("settings.set").size(), 1u);
    EXPECT_EQ(hub->callsOf("settings.set")[0].input["scope"], "bot:claude");
    EXPECT_EQ(hub->callsOf("settings.set")[0].input["key"], "chats.model");
    EXPECT_EQ(hub->callsOf("settings.set")[0].input["value"], "m2");

    // The settings model keys its problems by scope and key with a space between, and the saver
    // looks Claude's problem up under that same key.
    settings->setProblem("bot:claude chats.model", "It broke.");
    EXPECT_EQ(saver->problem(claude, *settings), "It broke.");
    // A new pick clears the old problem before the hub has replied.
    make("m1", claude);
    EXPECT_EQ(saver->problem(claude, *settings), std::nullopt);
    EXPECT_EQ(saver->saved(claude, *settings), "m1");
    // Set and reset each take a second, so two rounds are enough even if one follows the other.
    answer();
    answer();
    // m1 is the entry labelled Default, so its stored form is empty, and for a setting that
    // becomes a reset.
    EXPECT_EQ(hub->callsOf("settings.reset").size(), 1u) << "the default is a reset, not an empty value";
    EXPECT_EQ(hub->callsOf("settings.set").size(), 1u);
    EXPECT_TRUE(hub->callsOf("bot.update").empty());
    EXPECT_EQ(saver->saved(bot("codex", false), *settings), std::nullopt) << "no setting for that scope";
}

// A made bot's default is read and written on the bot: bot.read fills the saved value, picking the
// default sends an empty model, and the settings are left alone.
TEST_F(ModelDefaultSaverTest, AMadeBotsDefaultIsSavedOnTheBot) {
    const Bot quill = bot("quill", true);
    hub->reply("bot.read", madeReply("quill", "m2"));
    tasks.push_back(platform::spawn(loop, saver->read(quill)));
    loop.runUntilIdle();
    EXPECT_EQ(saver->saved(quill, *settings), "m2");
    EXPECT_EQ(hub->sent("bot.read"), std::vector<std::string>{R"({"bot":"quill"})"});

    hub->reply("bot.update", madeReply("quill", ""));
    make("m1", quill);
    EXPECT_EQ(saver->saving(), std::set<std::string>{"quill"});
    // The first save is still open, so this pick is neither sent nor kept for later.
    make("m2", quill);
    EXPECT_EQ(hub->sent("bot.update"), std::vector<std::string>{R"({"bot":"quill","model":"","clientId":"id-1"})"})
        << "a second pick while saving is dropped";
    answer();
    EXPECT_TRUE(saver->saving().empty());
    // Empty is a known answer here, the default, unlike the missing value of a bot that was not
    // read.
    EXPECT_EQ(saver->saved(quill, *settings), "");
    EXPECT_TRUE(hub->callsOf("settings.set").empty());
}

// The client id belongs to the attempt at one value. Two failures and the success that follows all
// send id-1; the success closes the attempt, so picking m2 once more sends id-2.
TEST_F(ModelDefaultSaverTest, ARetryOfTheSameValueSendsTheSameClientId) {
    const Bot quill = bot("quill", true);
    hub->fail("bot.update", HubError::unreachable());
    make("m2", quill);
    answer();
    EXPECT_EQ(saver->problems().at("quill"), failureDescription(HubFailure(HubError::unreachable())));
    EXPECT_EQ(saver->problem(quill, *settings), saver->problems().at("quill"));
    make("m2", quill);
    EXPECT_FALSE(saver->problems().contains("quill")) << "a new try clears the problem";
    answer();
    // From here on the hub accepts the update, so the third try ends the attempt.
    hub->reply("bot.update", madeReply("quill", "m2"));
    make("m2", quill);
    answer();
    make("m2", quill);
    answer();
    EXPECT_EQ(hub->clientIds("bot.update"), (std::vector<std::string>{"id-1", "id-1", "id-1", "id-2"}));
    EXPECT_FALSE(saver->problems().contains("quill"));
}

// Attempts are kept per bot even when one id begins like another. The success for "a" must not
// close the failed attempt of "a b", so the retry of "a b" sends id-1 again, while "a" had id-2.
TEST_F(ModelDefaultSaverTest, BotsWhoseKeysShareAStartKeepTheirOwnAttempts) {
    hub->fail("bot.update", HubError::failing("busy"));
    make("m2", bot("a b", true));
    answer();
    hub->reply("bot.update", madeReply("a", "m2"));
    make("m2", bot("a", true));
    answer();
    hub->reply("bot.update", madeReply("a b", "m2"));
    make("m2", bot("a b", true));
    answer();
    EXPECT_EQ(hub->clientIds("bot.update"), (std::vector<std::string>{"id-1", "id-2", "id-1"}));
}

TEST_F(ModelDefaultSaverTest, WithoutAHubNothingIsSent) {
    saver->api = nullptr;
    make("m2", bot("quill", true));
    tasks.push_back(platform::spawn(loop, saver->read(bot("quill", true))));
    loop.runUntilIdle();
    saver->api = hub;
    // The hub is back, but Claude is not a made bot, so there is nothing to read from it.
    tasks.push_back(platform::spawn(loop, saver->read(bot("claude", false))));
    loop.runUntilIdle();
    EXPECT_TRUE(hub->calls.empty());
    EXPECT_TRUE(saver->saving().empty());
}

// The saver is let go while its update is open. The request has already gone out, so it is counted
// once, and the late reply must cope with the saver being gone.
TEST_F(ModelDefaultSaverTest, ADroppedSaverTakesNoEnding) {
    hub->reply("bot.update", madeReply("quill", "m2"));
    make("m2", bot("quill", true));
    saver.reset();
    answer();
    EXPECT_EQ(hub->callsOf("bot.update").size(), 1u);
}

// Starting a save clears a problem that may not be there. Empty to empty is no change and tells
// nobody; the failure then adds an entry, and that is the one call expected.
TEST_F(ModelDefaultSaverTest, ChangesAreAnnouncedOnlyWhenTheyDiffer) {
    int told = 0;
    auto tracking = platform::Tracking::run([&] { (void)saver->problems(); }, [&] { ++told; });
    make("m2", bot("claude", false));  // unread settings: the problem map stays empty
    EXPECT_EQ(told, 0);
    hub->fail("bot.update", HubError::server("no"));
    make("m2", bot("quill", true));
    answer();
    EXPECT_EQ(told, 1);
}

// The made bots, the saves under way and the problems share the saver's one check.
TEST_F(ModelDefaultSaverTest, AReadFromAnotherThreadIsReportedInTheDebugBuild) {
    // Collects the reports so the test can compare them as a list.
    test::SequenceFaults faults;
    (void)saver->made();
    // The join ends both foreign reads before the reports are looked at.
    std::thread([&] {
        (void)saver->saving();
        (void)saver->problems();
    }).join();
    // Two reads on the other thread give two reports, and the earlier one on the test's own thread
    // gives none. A build without the checks reports nothing.
    EXPECT_EQ(faults.reported(), platform::sequenceChecks ? std::vector<std::string>(2, "a model property")
                                                          : std::vector<std::string>{});
}

}  // namespace
}  // namespace velto::kit
