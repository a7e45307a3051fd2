/*
 * Checks which of a machine's things a filter lets through, how a thing earns its background tag
 * and counts as running, how a login item is matched to its app, and which changes belong to a
 * machine. Most inputs are built by hand, so that one field at a time can differ. The last test
 * reads the kept snapshot and then extends a copy of it.
 */
#include "VeltoKit/computers/DeviceFilter.h"

#include <gtest/gtest.h>

#include "VeltoKit/computers/DeviceApps.h"
#include "tests/VeltoKit/computers/DeviceFixtures.h"

namespace velto::kit {
namespace {

using status::Change;
using status::Check;
using status::HubState;
using status::Presence;

TEST(DeviceFilter, ByLightOrByRunning) {
    EXPECT_EQ(deviceFilterFromRaw("notWorking"), DeviceFilter::notWorking);
    EXPECT_EQ(deviceFilterFromRaw("notworking"), std::nullopt);
    EXPECT_EQ(title(DeviceFilter::running), "Running");
    struct Case {
        DeviceFilter filter;
        // on, off, broken, each not running; then on while running
        std::array<bool, 4> matched;
    };
    // The filters for on, off and not working go by the light alone, so `on` accepts both the
    // first and the last column. The running filter goes by the flag alone, so it accepts just the
    // last.
    for (auto c : std::vector<Case>{{DeviceFilter::all, {1, 1, 1, 1}},
                                    {DeviceFilter::on, {1, 0, 0, 1}},
                                    {DeviceFilter::off, {0, 1, 0, 0}},
                                    {DeviceFilter::notWorking, {0, 0, 1, 0}},
                                    {DeviceFilter::running, {0, 0, 0, 1}}}) {
        const std::array<bool, 4> got{matches(c.filter, ItemLight::on, false), matches(c.filter, ItemLight::off, false),
                                      matches(c.filter, ItemLight::broken, false), matches(c.filter, ItemLight::on, true)};
        EXPECT_EQ(got, c.matched) << rawValue(c.filter);
    }
    // A broken light doesn't hide a thing that is running.
    EXPECT_TRUE(matches(DeviceFilter::running, ItemLight::broken, true));
}

TEST(DeviceFilter, BackgroundTagsAndRunningByKind) {
    auto thing = [](std::string kind, HubState state, std::optional<std::string> label = std::nullopt,
                    std::optional<Presence> presence = std::nullopt) {
        Check c;
        c.name = "x";
        c.kind = std::move(kind);
        c.state = state;
        c.stateLabel = std::move(label);
        c.presence = presence;
        // Set for every case, so differences between the rows come from the other fields.
        c.found = true;
        return c;
    };
    Check background = thing("job", HubState::ok);
    background.launchdLabel = "com.example.x";
    // Copied after the launchd label is set, so the two jobs differ only in their state label.
    Check idleBackground = background;
    idleBackground.stateLabel = "Idle";
    struct Case {
        const char* what;
        Check check;
        // No value means it isn't known whether the thing is open. Login items and tools go by
        // this: unknown counts as not running, and a login item whose state is off still runs when
        // it is open.
        std::optional<bool> open;
        // No value means no tag, as for a service that is resting or gone.
        std::optional<BackgroundTag> tag;
        bool running;
    };
    // The label must be exactly "Idle": a legacy thing labelled "idle" keeps running. Tag and
    // running are separate answers, since an idle service is tagged as kept running yet doesn't
    // count as running. A port ignores the label and needs an ok state and not being gone, while
    // the config row isn't running even when open is true.
    std::vector<Case> cases{
        {"legacy, idle", thing("legacy", HubState::ok, "Idle"), std::nullopt, BackgroundTag::runsOnSchedule, false},
        {"legacy, idle in other case", thing("legacy", HubState::ok, "idle"), std::nullopt, BackgroundTag::keepsRunning, true},
        {"legacy, no label", thing("legacy", HubState::ok), std::nullopt, BackgroundTag::keepsRunning, true},
        {"background, idle", idleBackground, std::nullopt, BackgroundTag::runsOnSchedule, false},
        {"background", background, std::nullopt, BackgroundTag::keepsRunning, true},
        {"service, idle", thing("service", HubState::ok, "Idle"), std::nullopt, BackgroundTag::keepsRunning, false},
        {"service resting", thing("service", HubState::resting), std::nullopt, std::nullopt, false},
        {"service gone", thing("service", HubState::ok, std::nullopt, Presence::gone), std::nullopt, std::nullopt, false},
        {"managed", thing("managed", HubState::ok), std::nullopt, std::nullopt, true},
        {"login, open unknown", thing("login", HubState::ok), std::nullopt, std::nullopt, false},
        {"login, open", thing("login", HubState::off), true, std::nullopt, true},
        {"tool, closed", thing("tool", HubState::ok), false, std::nullopt, false},
        {"port ok", thing("port", HubState::ok, "Idle"), std::nullopt, std::nullopt, true},
        {"port gone", thing("port", HubState::ok, std::nullopt, Presence::gone), std::nullopt, std::nullopt, false},
        {"port down", thing("port", HubState::down), std::nullopt, std::nullopt, false},
        {"config", thing("config", HubState::ok), true, std::nullopt, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(backgroundTag(c.check), c.tag) << c.what;
        EXPECT_EQ(isRunning(c.check, c.open), c.running) << c.what;
    }
    EXPECT_EQ(words(BackgroundTag::runsOnSchedule), "Runs on a schedule");
    EXPECT_EQ(backgroundTagFromRaw("keepsRunning"), BackgroundTag::keepsRunning);
    EXPECT_EQ(backgroundTagFromRaw("KeepsRunning"), std::nullopt);
}

TEST(DeviceFilter, LoginItemsFindTheirApps) {
    auto app = [](std::string name, std::optional<std::string> appId, std::optional<std::string> path = std::nullopt) {
        Check c;
        c.name = std::move(name);
        c.kind = "tool";
        c.appId = std::move(appId);
        c.path = std::move(path);
        return c;
    };
    Check login;
    login.name = "Day One at Login";
    login.kind = "login";
    // All four names fold to the key "dayone", so byName holds one entry, and the first in the
    // list keeps it.
    DeviceApps apps({app("Day-One", "first", "/Applications/Day One.app"), app("day one!", "second"),
                     app("Day One", std::nullopt), app("dayone", "tool", "/usr/local/bin/dayone")});
    // Ends the test if nothing is found, as the next line reads through the result.
    ASSERT_TRUE(apps.app(login));
    EXPECT_EQ(apps.app(login)->appId, "first");
    EXPECT_EQ(apps.byName.size(), 1u);

    struct Case {
        const char* name;
        const char* key;
    };
    // The key drops a closing " at login" in any case, lowers the letters and keeps only letters
    // and digits, accented ones included. The ending needs its leading space: "at login" alone
    // stays as "atlogin", while " at login" leaves an empty key.
    for (auto c : std::vector<Case>{{"Day One at Login", "dayone"},
                                    {"Écran 2 AT LOGIN", "écran2"},
                                    {"at login", "atlogin"},
                                    {" at login", ""},
                                    {"Zoom.us", "zoomus"},
                                    {"C++ ★ Tools", "ctools"}})
        EXPECT_EQ(appKey(c.name), c.key) << c.name;
    Check stranger;
    stranger.name = "Nothing at Login";
    // Its key is "nothing", which no app in the list has.
    EXPECT_FALSE(apps.app(stranger));
}

TEST(DeviceFilter, ChangesOfAMachinesThingsNewestFirst) {
    const auto snapshot = devtest::fixtureStatus();
    auto names = [](const std::vector<Change>& changes) {
        std::vector<std::string> out;
        for (const auto& c : changes) out.push_back(std::string(c.name) + " " + std::string(words(c)));
        return out;
    };
    // One thing can appear several times: each change is its own entry, and changes of other
    // things may stand between them.
    EXPECT_EQ(names(changes(snapshot, "studio")),
              (std::vector<std::string>{"Broken job Went offline", "Postgres Came back", "Broken job Changed"}));
    EXPECT_EQ(names(changes(snapshot, "gateway")), std::vector<std::string>{"Router admin Came back"});
    EXPECT_EQ(names(changes(snapshot, "air")), std::vector<std::string>{"Backup Off"});
    EXPECT_TRUE(changes(snapshot, "nowhere").empty());

    // A change names no machine: a thing of the same name elsewhere lends its history.
    status::Status shared = snapshot;
    // A copy, so giving it another machine leaves the snapshot's own check on air.
    Check twin = devtest::checkOf(snapshot, "Backup");
    twin.machine = "studio";
    shared.checks.push_back(twin);
    // The unknown state reads as "Changed", and this entry comes after all the others.
    shared.changes.push_back(Change{std::nullopt, "Postgres", HubState::unknown});
    EXPECT_EQ(names(changes(shared, "studio")),
              (std::vector<std::string>{"Backup Off", "Broken job Went offline", "Postgres Came back", "Broken job Changed",
                                        "Postgres Changed"}));
}

}  // namespace
}  // namespace velto::kit
