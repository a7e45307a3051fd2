/*
 * Checks how machines are sorted onto shelves, counted by filter, named in a chat's label and
 * summed up as one tile or one sentence. The first two tests start from the kept snapshot of three
 * computers and alter their own copy of it, so later expectations in a test depend on the changes
 * made above them. The DeviceTiles tests build machines and checks by hand instead. Ages are
 * measured from fixtureNow rather than the real clock, which lets the cases sit exactly on a
 * limit.
 */
#include "VeltoKit/computers/ComputerList.h"

#include <gtest/gtest.h>

#include "VeltoKit/computers/DeviceTile.h"
#include "tests/VeltoKit/computers/DeviceFixtures.h"

namespace velto::kit {
namespace {

using devtest::fixtureNow;
using platform::Date;
using platform::Duration;
using status::Check;
using status::HubState;
using status::Machine;
using status::Presence;

// Keeps order and duplicates, so comparing its result checks both.
std::vector<std::string> idsOf(const std::vector<Machine>& machines) {
    std::vector<std::string> out;
    for (const auto& m : machines) out.push_back(m.id);
    return out;
}

TEST(ComputerList, ShelvesAskTheLookOncePerOtherMachineAndNeverForThisMac) {
    auto snapshot = devtest::fixtureStatus();
    // The hub's order puts this Mac last.
    ASSERT_EQ(idsOf(snapshot.machines), (std::vector<std::string>{"air", "gateway", "studio"}));
    // Filled by the look below, so it shows which machines were asked about and in what order.
    std::vector<std::string> asked;
    auto look = [&](const Machine& m) {
        asked.push_back(m.id);
        // The qualifier is needed: a plain `look` would name the lambda being declared, not the
        // kit's function.
        return kit::look(m, std::nullopt, std::nullopt);
    };
    auto shelved = shelves(snapshot, ComputerFilter::all, std::string("studio"), fixtureNow(), look);
    // An assertion that ends the test, because the lines below index three shelves.
    ASSERT_EQ(shelved.size(), 3u);
    EXPECT_EQ(shelved[0].shelf, ComputerShelf::thisMac);
    EXPECT_EQ(idsOf(shelved[0].machines), std::vector<std::string>{"studio"});
    EXPECT_EQ(shelved[1].shelf, ComputerShelf::alwaysOn);
    EXPECT_EQ(idsOf(shelved[1].machines), std::vector<std::string>{"gateway"});
    EXPECT_EQ(shelved[2].shelf, ComputerShelf::other);
    EXPECT_EQ(idsOf(shelved[2].machines), std::vector<std::string>{"air"});
    // Studio is missing because its id already put it on the first shelf. The other two were asked
    // in the hub's order, not in the order of the shelves they landed on.
    EXPECT_EQ(asked, (std::vector<std::string>{"air", "gateway"}));

    // Without this computer the look decides every machine, and two machines with one id stay apart.
    asked.clear();
    // With no id to match, studio goes to the look as well, which makes three calls.
    auto noThisMac = shelves(snapshot, ComputerFilter::all, std::nullopt, fixtureNow(), look);
    EXPECT_EQ(asked.size(), 3u);
    for (const auto& shelf : noThisMac) EXPECT_NE(shelf.shelf, ComputerShelf::thisMac);
    // Studio is last in the list, so this adds a second machine with its id.
    snapshot.machines.push_back(snapshot.machines.back());
    auto twice = shelves(snapshot, ComputerFilter::all, std::string("studio"), fixtureNow(), look);
    // Both copies match the given id and both are kept: nothing is merged by id.
    EXPECT_EQ(idsOf(twice[0].machines), (std::vector<std::string>{"studio", "studio"}));
}

TEST(ComputerList, FiltersCountWhatTheirTilesSay) {
    auto snapshot = devtest::fixtureStatus();
    const Date now = fixtureNow();
    // Studio's broken job is current, so Studio is not working; the others are online.
    EXPECT_EQ(count(snapshot, ComputerFilter::all, now), 3);
    // All three machines count as online while one of them also counts as not working. The filters
    // overlap, so their counts need not add up to the total.
    EXPECT_EQ(count(snapshot, ComputerFilter::online, now), 3);
    EXPECT_EQ(count(snapshot, ComputerFilter::notWorking, now), 1);
    EXPECT_EQ(count(snapshot, ComputerFilter::resting, now), 0);

    // Nothing broken: no machine is not working, and no shelf is left.
    std::erase_if(snapshot.checks, [](const Check& c) { return c.state == HubState::down; });
    int asked = 0;
    auto look = [&](const Machine&) {
        ++asked;
        return MachineLook::laptop;
    };
    EXPECT_EQ(count(snapshot, ComputerFilter::notWorking, now), 0);
    // Naming studio as this Mac doesn't keep its shelf: a machine the filter drops leaves no empty
    // shelf behind.
    EXPECT_TRUE(shelves(snapshot, ComputerFilter::notWorking, std::string("studio"), now, look).empty());
    // The filter runs before the look, so a machine that is filtered out costs no call.
    EXPECT_EQ(asked, 0);

    // Index 1 is the gateway in the hub's order.
    snapshot.machines[1].state = HubState::resting;
    EXPECT_EQ(count(snapshot, ComputerFilter::resting, now), 1);
    EXPECT_EQ(count(status::Status{}, ComputerFilter::all, now), 0);

    // Raw names are matched with their exact case, and an unknown one gives no value rather than a
    // default.
    EXPECT_EQ(computerFilterFromRaw("notWorking"), ComputerFilter::notWorking);
    EXPECT_EQ(computerFilterFromRaw("NotWorking"), std::nullopt);
    EXPECT_EQ(title(ComputerFilter::resting), "Idle");
    EXPECT_EQ(computerShelfFromRaw("alwaysOn"), ComputerShelf::alwaysOn);
    EXPECT_EQ(computerShelfFromRaw("always"), std::nullopt);
    // Walks the whole list of looks, so a look added there is expected not to be always on until
    // it is named here.
    for (MachineLook l : allMachineLooks)
        EXPECT_EQ(alwaysOn(l), l == MachineLook::server || l == MachineLook::storage || l == MachineLook::house ||
                                   l == MachineLook::router)
            << rawValue(l);
}

TEST(ComputerList, LocationAndTheChatsComputerLabel) {
    // An empty id is stored as no machine. That is why asking about an empty id below is false,
    // although the two strings would compare equal.
    ComputerLocation nowhere{std::string("")};
    EXPECT_FALSE(nowhere.machine);
    EXPECT_EQ(nowhere.label(), "Computer unknown");
    EXPECT_FALSE(nowhere.isOn(std::string("")));
    EXPECT_FALSE(nowhere.isOn(std::string("A")));
    ComputerLocation onA{std::string("A")};
    EXPECT_EQ(onA.label(), "on A");
    EXPECT_TRUE(onA.isOn(std::string("A")));
    EXPECT_FALSE(onA.isOn(std::string("")));
    EXPECT_FALSE(onA.isOn(std::nullopt));
    // Ids are compared with their case.
    EXPECT_FALSE(onA.isOn(std::string("a")));

    // The two bots differ only in their list of computers, so a different label for the same chat
    // comes from that list.
    Bot ofBoth = test::mustRead<Bot>(R"({"id":"claude","name":"Claude","machine":"A","online":true,"computers":["A","B"]})");
    Bot ofA = test::mustRead<Bot>(R"({"id":"claude","name":"Claude","machine":"A","online":true,"computers":["A"]})");
    auto chatOn = [](std::optional<std::string> machine) {
        Chat c;
        c.machine = std::move(machine);
        return c;
    };
    struct Case {
        const char* what;
        Chat chat;
        std::optional<Bot> bot;
        std::optional<std::string> label;
    };
    // A label needs a bot and a chat with a non-empty machine, and it must tell the reader
    // something. A bot of A alone gives none for a chat on A, but gives "on A" once it also has B,
    // and "on B" when the chat is on a computer outside its list.
    std::vector<Case> cases{
        {"bot of A and B, chat on A", chatOn("A"), ofBoth, "on A"},
        {"bot of A alone, chat on A", chatOn("A"), ofA, std::nullopt},
        {"bot of A alone, chat on B", chatOn("B"), ofA, "on B"},
        {"no bot", chatOn("A"), std::nullopt, std::nullopt},
        {"an empty machine", chatOn(""), ofBoth, std::nullopt},
        {"no machine", chatOn(std::nullopt), ofBoth, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(computerLabel(c.chat, c.bot), c.label) << c.what;
}

// Gives each test one fixed `now` and builders for a working machine "m" and a failing check that
// belongs to it.
class DeviceTiles : public ::testing::Test {
protected:
    const Date now = fixtureNow();
    // Carries no time of any kind, so how fresh it seems depends on what a test adds or passes in.
    Machine okMachine() const {
        Machine m;
        m.id = "m";
        m.state = HubState::ok;
        return m;
    }
    // Thirty seconds old, live and down, so it counts as a current failure until a test changes
    // one of its fields.
    Check downThing(std::string name) const {
        Check c;
        c.name = std::move(name);
        c.machine = "m";
        c.state = HubState::down;
        c.source = "live";
        c.checkedAt = now - Duration(30);
        return c;
    }
};

TEST_F(DeviceTiles, RecentFromAMinuteAheadToTwentyMinutesOld) {
    struct Case {
        // Seconds before `now`; a negative age is a time ahead of it.
        double age;
        bool recent;
    };
    // The window includes its early end and excludes its late one: 60 seconds ahead passes and 61
    // doesn't, 1199 seconds old passes and 1200 doesn't.
    for (auto c : std::vector<Case>{{-60, true}, {-61, false}, {0, true}, {1199, true}, {1200, false}})
        EXPECT_EQ(DeviceTile::isRecent(now - Duration(c.age), now), c.recent) << c.age;
    EXPECT_FALSE(DeviceTile::isRecent(std::nullopt, now));
}

TEST_F(DeviceTiles, TheStateDecidesFirstThenFreshnessThenTheCurrentFailures) {
    Machine m = okMachine();
    const std::vector<Check> none;
    struct Case {
        HubState state;
        DeviceTile tile;
    };
    // A fixed state wins over a fresh reading and a broken thing.
    const std::vector<Check> broken{downThing("x")};
    // The count stays 0 in each row although x is down: failures aren't counted for these four
    // states.
    for (auto c : std::vector<Case>{{HubState::down, {StatusWord::offline, 0, ItemLight::broken}},
                                    {HubState::off, {StatusWord::off, 0, ItemLight::off}},
                                    {HubState::resting, {StatusWord::resting, 0, ItemLight::off}},
                                    {HubState::unknown, {StatusWord::unknown, 0, ItemLight::off}}}) {
        m.state = c.state;
        EXPECT_EQ(tile(m, broken, now, now), c.tile) << rawValue(c.state);
    }
    // The loop leaves `m` in the unknown state, which would settle the tile by itself, so the
    // freshness cases need a new machine.
    m = okMachine();
    EXPECT_EQ(tile(m, none, std::nullopt, now), (DeviceTile{StatusWord::unknown, 0, ItemLight::off}));
    // Thirty seconds ahead is within the minute allowed for a reading from the future.
    EXPECT_EQ(tile(m, none, now + Duration(30), now), (DeviceTile{StatusWord::online, 0, ItemLight::on}));
    // A reading exactly twenty minutes old leaves it to when the machine was last heard from.
    EXPECT_EQ(tile(m, none, now - Duration(1200), now).status, StatusWord::unknown);
    // Contact 100 seconds ago is recent, so the same old reading now gives online.
    m.contact = status::Contact{now - Duration(100), std::nullopt};
    EXPECT_EQ(tile(m, none, now - Duration(1200), now).status, StatusWord::online);

    // Three things down: one found, one gone, one current.
    Check found = downThing("found");
    found.found = true;
    Check gone = downThing("gone");
    gone.presence = Presence::gone;
    const std::vector<Check> three{found, gone, downThing("current")};
    DeviceTile t = tile(okMachine(), three, now, now);
    // Found and gone things are left out, so three failures count as one. The machine stays online
    // and only its light turns broken.
    EXPECT_EQ(t, (DeviceTile{StatusWord::online, 1, ItemLight::broken}));
    // A count above zero replaces the status word in the line.
    EXPECT_EQ(t.line(), "1 not working");
    EXPECT_EQ((DeviceTile{StatusWord::online, 0, ItemLight::on}).line(), "Online");
    EXPECT_EQ((DeviceTile{StatusWord::needsYou, 0, ItemLight::off}).line(), "Asking");
    // A down state that is only an old report doesn't count.
    Check old = downThing("old");
    old.checkedAt = now - Duration(3600);
    EXPECT_EQ(tile(okMachine(), {old}, now, now), (DeviceTile{StatusWord::online, 0, ItemLight::on}));
}

TEST_F(DeviceTiles, HeardAtTakesTheLatestOfEverySource) {
    struct Case {
        const char* what;
        // Takes both by reference, so that a case can move one source of the time to `latest`.
        std::function<void(Machine&, std::vector<Check>&)> give;
    };
    const Date latest = now - Duration(10);
    std::vector<Case> cases{
        {"report", [&](Machine& m, std::vector<Check>&) { m.lastReport = latest; }},
        {"contact", [&](Machine& m, std::vector<Check>&) { m.contact = status::Contact{latest, std::nullopt}; }},
        {"own list", [&](Machine& m, std::vector<Check>&) { m.list = status::ListInfo{latest, false, {}, {}, {}}; }},
        {"a check", [&](Machine&, std::vector<Check>& c) { c.back().checkedAt = latest; }},
    };
    for (const auto& c : cases) {
        Machine m = okMachine();
        m.lastReport = now - Duration(500);
        m.contact = status::Contact{now - Duration(400), std::nullopt};
        std::vector<Check> checks{downThing("a"), downThing("b")};
        // The sources start 500, 400 and 300 seconds old and the second check has no time. Each
        // case then sets one source to 10 seconds, so a heardAt that skipped that source would
        // give an older time.
        checks[0].checkedAt = now - Duration(300);
        checks[1].checkedAt.reset();
        c.give(m, checks);
        EXPECT_EQ(heardAt(m, checks), latest) << c.what;
    }
    EXPECT_EQ(heardAt(okMachine(), {}), std::nullopt);
}

TEST_F(DeviceTiles, TheLineOfAllComputers) {
    auto machine = [&](std::string id, HubState state) {
        Machine m = okMachine();
        m.id = std::move(id);
        m.state = state;
        // A fresh report makes the machine count as checked.
        m.lastReport = now;
        return m;
    };
    auto downOn = [&](std::string machineId, std::string name) {
        Check c = downThing(std::move(name));
        c.machine = std::move(machineId);
        return c;
    };
    struct Case {
        const char* what;
        std::vector<Machine> machines;
        std::vector<Check> checks;
        DevicesWords words;
    };
    Machine unchecked = machine("u", HubState::ok);
    // Without any time an ok machine counts as not checked, though its state is ok.
    unchecked.lastReport.reset();
    Machine unchecked2 = unchecked;
    unchecked2.id = "u2";
    // The flag beside the text is true in the rows with a failing thing or a machine that is down.
    // Machines that are off or unchecked change the words but not the flag. With a down and two
    // failures on b, things come first and machines second, joined by a middle dot.
    std::vector<Case> cases{
        {"none", {}, {}, {"none added yet", false}},
        {"one off, one fine", {machine("a", HubState::off), machine("b", HubState::ok)}, {}, {"1 of 2 on and working", false}},
        {"all fine", {machine("a", HubState::ok), machine("b", HubState::ok)}, {}, {"everything working", false}},
        {"none checked", {unchecked, unchecked2}, {}, {"none checked yet", false}},
        {"one unchecked", {unchecked, machine("b", HubState::ok)}, {}, {"1 not checked", false}},
        {"one thing", {machine("b", HubState::ok)}, {downOn("b", "x")}, {"1 thing not working", true}},
        {"trouble both ways",
         {machine("a", HubState::down), machine("b", HubState::ok)},
         {downOn("b", "x"), downOn("b", "y")},
         {"2 things not working \u00B7 1 not answering", true}},
        {"two not answering", {machine("a", HubState::down), machine("b", HubState::down)}, {}, {"2 not answering", true}},
    };
    for (const auto& c : cases) {
        status::Status s;
        s.machines = c.machines;
        s.checks = c.checks;
        EXPECT_EQ(devicesWords(s, now), c.words) << c.what;
    }
}

TEST_F(DeviceTiles, PairedOnlyByTheExactRole) {
    Machine m = okMachine();
    // The role is compared whole: another case, a trailing space or an empty role each fail.
    for (auto [role, paired] : std::vector<std::pair<std::string, bool>>{
             {"Connected computer", true}, {"connected computer", false}, {"Connected computer ", false}, {"", false}}) {
        m.role = role;
        EXPECT_EQ(isPaired(m), paired) << role;
    }
}

}  // namespace
}  // namespace velto::kit
