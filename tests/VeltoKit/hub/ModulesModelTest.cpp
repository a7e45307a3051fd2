/*
 * Checks how ModulesModel starts, refreshes and keeps the hub's list of modules, and how its gate
 * follows that list. The model starts from the text kept in the defaults or from the built-in
 * list, and its reader then asks the hub for "modules.read". A good reply replaces the value and
 * the kept text; a failed one marks the list stale and leaves both alone. The fixture's loop and
 * manual clock run the reader, so the five-minute wait passes by advancing the clock.
 */
#include "VeltoKit/hub/ModulesModel.h"

#include <gtest/gtest.h>

#include "Platform/defaults/MemoryDefaults.h"
#include "Platform/dispatch/Task.h"
#include "Platform/foundation/Json.h"
#include "tests/fakes/RecordingHub.h"

namespace velto::kit {
namespace {

using namespace std::chrono_literals;
using platform::Date;
using platform::Result;
using platform::Task;

// A hub whose "modules.read" answers with its reply, counting the asks.
struct ModulesHub : test::RecordingHub {
    // An empty list is a valid reply, so a test that scripts nothing still gets a successful read.
    ModulesHub() { reply("modules.read", R"({"modules":[]})"); }
    int asked() const { return static_cast<int>(callsOf("modules.read").size()); }
};

// On although off by default, and off in the built-in list, so a gate that shows money as on
// proves that this list is the one in use.
const std::string moneyOn =
    R"({"modules":[{"id":"money","name":"Money","description":"Accounts","on":true,"defaultOn":false,"pages":{"mac":["money"]}}]})";

struct ModulesModelTest : ::testing::Test {
    platform::MainLoop loop;
    platform::ManualClock clock{loop, Date{0}};
    ReadingPace pace;
    HubSignals signals;
    // Built from the four members above it, so it has to be declared after them.
    HubReaderContext context{loop, clock, pace, signals};
    platform::MemoryDefaults defaults;
    std::shared_ptr<ModulesHub> hub = std::make_shared<ModulesHub>();

    void refresh(ModulesModel& model) {
        // A forced read that needs no time to pass: the fake hub's reply is handled before the
        // loop goes idle.
        auto task = platform::spawn(loop, model.list->refresh());
        loop.runUntilIdle();
    }
};

TEST_F(ModulesModelTest, StartsFromTheKeptListOrTheBuiltInOne) {
    struct Case {
        const char* name;
        // The reply is kept as text inside a JSON string, not as an object. Text cut off midway
        // and a number such as 42 both fall back to the built-in list.
        std::optional<nlohmann::json> kept;
        std::optional<HubModules> start;
    } cases[] = {
        {"nothing kept", std::nullopt, HubModules::builtIn()},
        {"a kept list", moneyOn, platform::json::decode<HubModules>(moneyOn).value()},
        {"kept text that doesn't read", "{\"modules\":", HubModules::builtIn()},
        {"kept value of another kind", 42, HubModules::builtIn()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::MemoryDefaults kept;
        if (c.kept) kept.set(ModulesModel::lastReadKey, *c.kept);
        ModulesModel model(context, kept, hub);
        EXPECT_EQ(model.list->value(), c.start);
        // Ready before any read, since even the built-in list counts as a value to show.
        EXPECT_EQ(model.list->state(), ReadState::ready());
        EXPECT_EQ(model.list->wait(), 300s);
    }
    EXPECT_EQ(hub->asked(), 0) << "making the model reads nothing";
}

TEST_F(ModulesModelTest, AGoodReadIsShownAndKeptForTheNextStart) {
    hub->reply("modules.read", moneyOn);
    ModulesModel model(context, defaults, hub);
    EXPECT_FALSE(model.gate(std::nullopt).isOn("money"));
    refresh(model);
    EXPECT_EQ(hub->asked(), 1);
    EXPECT_TRUE(model.gate(std::nullopt).isOn("money"));

    // Shares just the defaults with the first model and is never refreshed, so what it shows can
    // come from nowhere but the kept text.
    ModulesModel next(context, defaults, hub);
    EXPECT_EQ(next.list->value(), model.list->value());
    EXPECT_TRUE(next.gate(std::nullopt).isOn("money"));
}

TEST_F(ModulesModelTest, AFailedReadKeepsTheListAndWhatWasKept) {
    // Gives each failure something to lose: had one reset the list to the built-in, money would be
    // off below.
    defaults.set(ModulesModel::lastReadKey, moneyOn);
    struct Case {
        const char* name;
        std::shared_ptr<ModulesHub> client;
        Result<std::string, HubFailure> reply;
        bool notConnectedYet;
    } cases[] = {
        {"no client", nullptr, std::string(), true},
        {"hub error", hub, HubFailure(HubError::unreachable()), false},
        {"reply that doesn't read", hub, std::string("[1]"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Put in directly because the entry may be a failure as well as a text. With no client it
        // is never asked for.
        hub->replies.insert_or_assign("modules.read", c.reply);
        ModulesModel model(context, defaults, c.client);
        refresh(model);
        EXPECT_EQ(model.list->state().kind(), ReadState::Kind::stale);
        EXPECT_EQ(model.list->state().problem()->notConnectedYet, c.notConnectedYet);
        EXPECT_TRUE(model.gate(std::nullopt).isOn("money"));
        // "[1]" is valid JSON but no module list; it must not be kept, or the next start would
        // lose the good one.
        EXPECT_EQ(ModulesModel::lastRead(defaults), platform::json::decode<HubModules>(moneyOn).value());
    }
}

TEST_F(ModulesModelTest, AGivenReaderIsUsedAsItIs) {
    int reads = 0;
    HubReader<HubModules>::Read read = [&]() -> asio::awaitable<Result<HubModules, HubFailure>> {
        ++reads;
        co_return HubModules{};
    };
    auto given = HubReader<HubModules>::make(context, 5s, std::nullopt, read);
    ModulesModel model(context, defaults, hub, given);
    EXPECT_EQ(model.list, given);
    // The given reader begins without a value, so the gate is the one made from no list and no
    // settings.
    EXPECT_EQ(model.gate(std::nullopt), ModuleGate::make(std::nullopt, std::nullopt));
    refresh(model);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(hub->asked(), 0);
    EXPECT_FALSE(defaults.get(ModulesModel::lastReadKey)) << "a given reader keeps nothing";
}

TEST_F(ModulesModelTest, WatchedItReadsEveryFiveMinutesAndTheGateFollows) {
    ModulesModel model(context, defaults, hub);
    int told = 0;
    // Adds 1 for a change of the value and 0 for other fields, such as the state.
    model.list->observe([&](HubReaderField f) { told += f == HubReaderField::value; });
    auto watching = platform::spawn(loop, model.list->watch());
    loop.runUntilIdle();
    EXPECT_EQ(hub->asked(), 1);
    EXPECT_EQ(told, 1) << "the empty hub list replaced the built-in one";
    EXPECT_TRUE(model.gate(std::nullopt).isOn("tv")) << "an empty list counts every module as on";

    hub->reply("modules.read", moneyOn);
    // The first read was at 0 s, so nothing is due at 299 s and the second read comes at 300 s.
    clock.advance(299s);
    EXPECT_EQ(hub->asked(), 1);
    clock.advance(1s);
    EXPECT_EQ(hub->asked(), 2);
    EXPECT_EQ(told, 2);
    HubSettings off;
    off.settings.push_back(HubSetting{});
    off.settings.back().scope = "hub";
    off.settings.back().key = "modules.money";
    // A setting's value is text, so off is the word "false". It wins over the list, which still
    // has money on.
    off.settings.back().value = "false";
    EXPECT_TRUE(model.gate(std::nullopt).isOn("money"));
    EXPECT_FALSE(model.gate(off).shows("money", ModuleApp::mac));
    // Watching goes on until cancelled; running the loop once more lets it end while the model and
    // counter it uses still exist.
    watching.cancel();
    loop.runUntilIdle();
}

}  // namespace
}  // namespace velto::kit
