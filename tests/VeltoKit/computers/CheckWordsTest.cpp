/*
 * Checks the words, times and counts shown for the checks of a computer. Most tests start from a
 * plain check built by made(), change the one or two fields that matter, and compare the result
 * with a table of cases or with a literal text. Ages are counted back from one fixed moment, so
 * results such as "10 min ago" do not depend on when the tests run. The last test puts checks of
 * several machines into one snapshot and follows them through filtering, ordering and grouping
 * into tiles.
 */
#include "VeltoKit/computers/CheckWords.h"

#include <gtest/gtest.h>

#include "VeltoKit/foundation/TimeShown.h"

namespace velto::kit {
namespace {

using platform::Date;
using platform::Duration;
using status::Check;
using status::HubState;
using status::Presence;

class CheckWords : public ::testing::Test {
protected:
    // The time style lives in a shared object, so each test sets it before it compares a text. The
    // expected "10 min ago" and "2 hr ago" need the relative style.
    void SetUp() override { TimeShown::shared().setStyle(TimeShown::Style::relative); }
    const Date now = Date::fromUnix(1'800'000'000);
};

// Leaves found false and presence empty unless told otherwise. That matters for HubState::down:
// made(HubState::down) counts as not working, while the same state with found set does not. The
// name and kind also show up in expected texts, such as "sshd isn't working."
Check made(HubState state, bool found = false, std::optional<Presence> presence = std::nullopt) {
    Check c;
    c.name = "sshd";
    c.kind = "service";
    c.machine = "m1";
    c.state = state;
    c.found = found;
    c.presence = presence;
    return c;
}

// Not working takes three things together: the state is down, the check was not found, and it is
// not gone. The rows also fix which word wins when several could apply: off beats gone, gone beats
// "Couldn't check", and a label beats new. A plain ok check gets no word, and neither does one
// that is down but found.
TEST_F(CheckWords, NotWorkingAndTheRowWord) {
    struct Case {
        const char* what;
        Check check;
        bool notWorking;
        std::optional<RowWord> word;
    };
    // A label replaces the text while the status word stays online: "Running" is shown as given.
    // newLabelled adds a label to a new check to prove that "Loaded" is shown instead of "New".
    Check labelled = made(HubState::ok, true);
    labelled.stateLabel = "Running";
    Check newOne = made(HubState::ok, true, Presence::new_);
    Check newLabelled = newOne;
    newLabelled.stateLabel = "Loaded";
    std::vector<Case> cases{
        {"down, not found", made(HubState::down), true, RowWord{StatusWord::offline, "Couldn't check"}},
        {"down, not found, gone", made(HubState::down, false, Presence::gone), false, RowWord{StatusWord::gone, "Gone"}},
        {"off and gone", made(HubState::off, false, Presence::gone), false, RowWord{StatusWord::off, "Off"}},
        {"down but found", made(HubState::down, true), false, std::nullopt},
        {"a label", labelled, false, RowWord{StatusWord::online, "Running"}},
        {"new", newOne, false, RowWord{StatusWord::new_, "New"}},
        {"new with a label", newLabelled, false, RowWord{StatusWord::online, "Loaded"}},
        {"plain ok", made(HubState::ok, true, Presence::here), false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isNotWorking(c.check), c.notWorking) << c.what;
        EXPECT_EQ(rowWord(c.check), c.word) << c.what;
    }
    EXPECT_EQ(statusWord(Presence::here), std::nullopt);
    EXPECT_EQ(statusWord(Presence::gone), StatusWord::gone);
}

// Decides when a result must be shown as old news. A live check goes by its own time and ignores
// whether the device is online. A reported check from an offline device is old even after 10 s,
// except in the states resting, off and unknown, which have nothing to go stale.
TEST_F(CheckWords, LastReported) {
    // A negative age puts the check in the future: live(-61) is checked at now + 61 s. Up to 60 s
    // ahead still passes as fresh, which allows for clocks that differ a little; 61 s does not. An
    // empty age leaves checkedAt unset, and that counts as last reported.
    auto live = [&](std::optional<double> age, HubState state = HubState::ok) {
        Check c = made(state, true);
        c.source = "live";
        if (age) c.checkedAt = now - Duration(*age);
        return c;
    };
    // Takes both times because checkedAt outranks lastSeen. Checked 5000 s and seen 10 s ago is
    // old, while checked 100 s and seen 5000 s ago is fresh. lastSeen decides when there is no
    // check time.
    auto reported = [&](std::optional<double> checked, std::optional<double> seen, HubState state = HubState::ok) {
        Check c = made(state, true);
        c.source = "report";
        if (checked) c.checkedAt = now - Duration(*checked);
        if (seen) c.lastSeen = now - Duration(*seen);
        return c;
    };
    struct Case {
        const char* what;
        Check check;
        bool online;
        bool lastReported;
    } cases[] = {
        {"live, 30 s ago", live(30), true, false},
        {"live, 1200 s ago", live(1200), true, true},
        {"live, 61 s ahead", live(-61), true, true},
        {"live, 60 s ahead", live(-60), true, false},
        {"live, never checked", live(std::nullopt), true, true},
        {"live, offline device still fresh", live(30), false, false},
        {"report, device offline", reported(10, std::nullopt), false, true},
        {"report, down, device offline", reported(10, std::nullopt, HubState::down), false, true},
        {"report, resting", reported(std::nullopt, std::nullopt, HubState::resting), false, false},
        {"report, off", reported(std::nullopt, std::nullopt, HubState::off), false, false},
        {"report, unknown", reported(std::nullopt, std::nullopt, HubState::unknown), false, false},
        {"report, fresh check", reported(100, 5000), true, false},
        {"report, old check beats a fresh sighting", reported(5000, 10), true, true},
        {"report, only a fresh sighting", reported(std::nullopt, 10), true, false},
        {"report, only an old sighting", reported(std::nullopt, 1200), true, true},
        {"report, no time", reported(std::nullopt, std::nullopt), true, true},
    };
    for (const auto& c : cases) EXPECT_EQ(isLastReported(c.check, c.online, now), c.lastReported) << c.what;
    // Without a check time this would be last reported, as in the "never checked" row. Being gone
    // overrides that.
    Check gone = live(std::nullopt);
    gone.presence = Presence::gone;
    EXPECT_FALSE(isLastReported(gone, false, now));
}

TEST_F(CheckWords, LinesAndNotes) {
    // One check gains its times step by step, so each line shows what the added field changes.
    // lastSeen wins over checkedAt even though it is older here: 7200 s gives "Last seen 2 hr ago"
    // and the 10 min check is no longer mentioned.
    Check gone = made(HubState::ok, true, Presence::gone);
    EXPECT_EQ(deviceDetectionLine(gone, now), "No longer detected");
    gone.checkedAt = now - Duration(600);
    EXPECT_EQ(deviceDetectionLine(gone, now), "No longer detected · Last checked 10 min ago");
    gone.lastSeen = now - Duration(7200);
    EXPECT_EQ(deviceDetectionLine(gone, now), "No longer detected · Last seen 2 hr ago");
    EXPECT_EQ(deviceDetectionLine(made(HubState::ok), now), std::nullopt);

    // The second sentence depends on since: without it the line ends after the first, and with 180
    // s it adds "3 min ago".
    Check down = made(HubState::down);
    EXPECT_EQ(problemLine(down, now), "sshd isn't working.");
    down.since = now - Duration(180);
    EXPECT_EQ(problemLine(down, now), "sshd isn't working. Its check failed 3 min ago.");

    // With from left unset the job is the user's own and there is no reason against a switch. Each
    // other origin brings its own reason, in a short and a long form.
    Check job = made(HubState::ok);
    EXPECT_TRUE(isYours(job));
    EXPECT_EQ(noSwitchWhy(job), std::nullopt);
    job.from = status::JobFrom::system;
    EXPECT_FALSE(isYours(job));
    EXPECT_EQ(noSwitchWhy(job)->shortWords, "Needs an admin");
    job.from = status::JobFrom::macos;
    EXPECT_EQ(noSwitchWhy(job)->longWords, "macOS runs this itself, so it isn't switched from here.");

    EXPECT_EQ(tileNote("service"), std::nullopt);
    EXPECT_EQ(tileNote("login"), "Apps that open when you log in, and show up on screen.");
    EXPECT_EQ(tileNote("printer"), std::nullopt);
}

// The three values are the total, the number not working, and whether at least one check is ok.
// {unknown, ok} gives (2, 0, true). Status looks at the failures first, so (2, 1, true) is offline
// although one check works; with no failures the flag chooses between online and unknown.
TEST_F(CheckWords, Counts) {
    struct Case {
        const char* what;
        std::vector<Check> checks;
        ThingCount count;
        StatusWord status;
    } cases[] = {
        {"none", {}, ThingCount(0, 0, false), StatusWord::unknown},
        {"all unknown", {made(HubState::unknown), made(HubState::unknown)}, ThingCount(2, 0, false), StatusWord::unknown},
        {"one ok", {made(HubState::unknown), made(HubState::ok)}, ThingCount(2, 0, true), StatusWord::online},
        {"one not working among ok", {made(HubState::ok), made(HubState::down)}, ThingCount(2, 1, true), StatusWord::offline},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ThingCount(c.checks), c.count) << c.what;
        EXPECT_EQ(c.count.status(), c.status) << c.what;
    }
    // line() starts with the total and words() leaves it out. With no failures line() is just "5"
    // and words() has nothing to say.
    EXPECT_EQ(ThingCount(5, 2, true).line(), "5 · 2 not working");
    EXPECT_EQ(ThingCount(5, 2, true).words(), "2 not working");
    EXPECT_EQ(ThingCount(5, 0, true).line(), "5");
    EXPECT_EQ(ThingCount(5, 0, true).words(), std::nullopt);
}

TEST_F(CheckWords, OneMachinesThingsFailuresAndKinds) {
    status::Status snapshot;
    // failedAgo fills since, which the order of failures depends on. The found flag stays false,
    // so each entry added as down counts as not working.
    auto add = [&](std::string name, std::string kind, std::string machine, HubState state,
                   std::optional<double> failedAgo = std::nullopt) {
        Check c = made(state);
        c.name = std::move(name);
        c.kind = std::move(kind);
        c.machine = std::move(machine);
        if (failedAgo) c.since = now - Duration(*failedAgo);
        snapshot.checks.push_back(c);
    };
    add("p1", "port", "m1", HubState::down);
    add("l1", "login", "m1", HubState::ok);
    add("x1", "printer", "m1", HubState::down, 60);
    add("s1", "service", "m1", HubState::down, 365 * 86400.0);
    add("p2", "port", "m1", HubState::down);
    add("other", "login", "m2", HubState::down, 10);
    // Differs from "m1" in case alone. Its absence from the lists and from the login tile's count
    // of 1 shows that machine ids are matched exactly.
    add("M1", "login", "M1", HubState::ok);

    auto names = [](const std::vector<Check>& checks) {
        std::vector<std::string> out;
        for (const auto& c : checks) out.push_back(c.name);
        return out;
    };
    // things() keeps the snapshot's order. notWorking() puts the longest failure first: s1 at 365
    // days, then x1 at 60 s. p1 and p2 have no start time, so they come last, in snapshot order.
    EXPECT_EQ(names(things(snapshot, "m1")), (std::vector<std::string>{"p1", "l1", "x1", "s1", "p2"}));
    EXPECT_EQ(names(notWorking(snapshot, "m1")), (std::vector<std::string>{"s1", "x1", "p1", "p2"}));

    // An unknown machine counts as a Mac: a service is background activity.
    auto tiles = kinds(snapshot, "m1");
    // Tiles have an order of their own: port comes first in the snapshot but third here. The
    // unlisted kind "printer" goes last, titled with its own name capitalised. The flag is false
    // wherever every check of the kind is down, as with the two ports.
    std::vector<KindTile> expected{
        {"login", "Open at Login", ThingCount(1, 0, true)},
        {"service", "Background App Activity", ThingCount(1, 1, false)},
        {"port", "Ports in use", ThingCount(2, 2, false)},
        {"printer", "Printer", ThingCount(1, 1, false)},
    };
    EXPECT_EQ(tiles, expected);

    // Once the snapshot holds a machine entry for "m1", its details decide the wording. This one
    // is not a Mac, so the service tile, still at index 1, changes its title.
    status::Machine server;
    server.id = "m1";
    snapshot.machines.push_back(server);
    EXPECT_EQ(kinds(snapshot, "m1")[1].title, "Services");
    EXPECT_TRUE(kinds(snapshot, "nowhere").empty());
}

}  // namespace
}  // namespace velto::kit
