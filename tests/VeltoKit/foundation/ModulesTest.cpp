/*
 * Checks whether a module counts as on, from the hub's module list and the hub settings laid over
 * it. A gate is made from both, either of which may be missing, and then asked about module ids or
 * about pages in one app. The settings helper builds the switches, and the last test covers how
 * the module list itself is read.
 */
#include "VeltoKit/foundation/Modules.h"

#include <gtest/gtest.h>

#include "tests/VeltoKit/foundation/RecordTesting.h"

namespace velto::kit {
namespace {

using test::mustRead;

struct Switch {
    const char* scope;
    const char* key;
    const char* value;
    // Sets the flag of the same name on the built setting; cases that leave it out get an ordinary
    // setting.
    bool unknown = false;
};

// Keeps the order of the list, which matters when a key is given twice. Every value is marked as
// known, so cases differ only in the fields of Switch.
HubSettings settings(std::initializer_list<Switch> list) {
    HubSettings out;
    for (const auto& s : list) {
        HubSetting setting;
        setting.scope = s.scope;
        setting.key = s.key;
        setting.value = s.value;
        setting.valueKnown = true;
        setting.unknown = s.unknown;
        out.settings.push_back(setting);
    }
    return out;
}

TEST(ModuleGate, WithoutAListEverythingIsOn) {
    auto gate = ModuleGate::make(std::nullopt, std::nullopt);
    EXPECT_TRUE(gate.isOn("money"));
    EXPECT_TRUE(gate.shows("jobs", ModuleApp::mac));
}

// Without hub settings the built-in modules are off, but only for what they own. "settings" and
// "weather" belong to none of them, so they stay on and have no words for being off.
TEST(ModuleGate, BuiltInListIsOff) {
    auto gate = ModuleGate::make(HubModules::builtIn(), std::nullopt);
    EXPECT_FALSE(gate.shows("jobs", ModuleApp::mac));
    EXPECT_EQ(gate.offWords("jobs", ModuleApp::mac), "Job Search is turned off in Settings");
    EXPECT_TRUE(gate.shows("settings", ModuleApp::mac));
    EXPECT_EQ(gate.offWords("settings", ModuleApp::mac), std::nullopt);
    EXPECT_TRUE(gate.isOn("weather"));
    // the TV guide owns "tv" on the phone only
    EXPECT_FALSE(gate.shows("tv", ModuleApp::phone));
    EXPECT_TRUE(gate.shows("tv", ModuleApp::mac));
    EXPECT_TRUE(gate.shows("tv", ModuleApp::web));
}

// A module turns on only through scope "hub", the key "modules." plus its id, and the exact value
// "true"; "TRUE" and an empty value don't count. A setting flagged unknown leaves money off as
// well. When a key is repeated the last entry wins: false then true gives on, and the tv check
// below covers the reverse.
TEST(ModuleGate, HubSwitchesDecide) {
    struct Case {
        HubSettings settings;
        bool moneyOn;
    } cases[] = {
        {settings({}), false},
        {settings({{"hub", "modules.money", "true"}}), true},
        {settings({{"hub", "modules.money", "false"}}), false},
        {settings({{"hub", "modules.money", "TRUE"}}), false},
        {settings({{"hub", "modules.money", ""}}), false},
        {settings({{"bot:claude", "modules.money", "true"}}), false},
        {settings({{"hub", "modules.money", "true", true}}), false},
        {settings({{"hub", "modules.money", "false"}, {"hub", "modules.money", "true"}}), true},
        {settings({{"hub", "money", "true"}}), false},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(ModuleGate::make(HubModules::builtIn(), cases[i].settings).isOn("money"), cases[i].moneyOn) << "case " << i;
    auto tv = ModuleGate::make(HubModules::builtIn(), settings({{"hub", "modules.tv", "true"}, {"hub", "modules.tv", "false"}}));
    EXPECT_FALSE(tv.isOn("tv"));
}

TEST(HubModules, ReadsLenientlyAndRoundTrips) {
    auto list = mustRead<HubModules>(R"({"modules":[
        {"id":"money","name":"Money","description":"d","on":true,"defaultOn":false,"pages":{"mac":["money"],"phone":5}},
        {"id":"tv","name":"TV","description":"d","on":true,"defaultOn":false},
        {"id":"jobs","name":"Jobs","description":"d","on":true,"defaultOn":false,"pages":{},"settingsGroup":4}]})");
    // Only money survives: tv has no pages and jobs has a number for settingsGroup. A bad module
    // drops out by itself, while a bad page list, like the phone's 5, just becomes empty.
    ASSERT_EQ(list.modules.size(), 1u);
    EXPECT_TRUE(list.modules[0].pages.phone.empty());
    // With no settings the list's own "on" decides, not defaultOn, which is false here.
    EXPECT_TRUE(ModuleGate::make(list, std::nullopt).isOn("money"));
    EXPECT_EQ(mustRead<HubModules>(list.toJson().dump()), list);
    EXPECT_EQ(list.modules[0].settingKey(), "modules.money");
}

}  // namespace
}  // namespace velto::kit
