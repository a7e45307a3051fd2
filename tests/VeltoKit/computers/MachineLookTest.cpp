/*
 * Checks the words, looks and marks the kit derives from a machine, from its checks and from a
 * whole status snapshot, along with the halo and pill that show live work. Small builders start
 * from a bare machine with id m1 and label Studio and change one aspect, so an expectation hangs
 * on the field being varied. Times are counted back from one fixed instant that is passed in as
 * now, which keeps relative wording the same on every run. The longer tests alter one object step
 * by step, so each expectation depends on what was set above it and reordering statements changes
 * their meaning.
 */
#include "VeltoKit/computers/MachineLook.h"

#include <gtest/gtest.h>

#include "VeltoKit/computers/LiveMarks.h"
#include "VeltoKit/foundation/TimeShown.h"

namespace velto::kit {
namespace {

using platform::Date;
using platform::Duration;
using status::HubState;
using status::Machine;

class MachineWords : public ::testing::Test {
protected:
    // The style lives in an object shared by the whole process, so it is set before each test;
    // without the relative style, expectations such as "10 min ago" would not hold.
    void SetUp() override { TimeShown::shared().setStyle(TimeShown::Style::relative); }
    const Date now = Date::fromUnix(1'800'000'000);
};

Machine machine(std::string role = "", HubState state = HubState::ok) {
    Machine m;
    m.id = "m1";
    m.label = "Studio";
    m.role = std::move(role);
    m.state = state;
    return m;
}

// The machine is taken by value, so the caller's copy stays as it was. The list must exist before
// counts can be reached through it, and an empty map still gives a machine that has a list, which
// listNotes treats differently from one without.
Machine withCounts(Machine m, std::map<std::string, std::int64_t> counts) {
    m.list = status::ListInfo{};
    m.list->counts = std::move(counts);
    return m;
}

// Replaces the whole device reading, so nothing but the battery differs from a default reading.
Machine withKind(Machine m, DeviceFacts::Battery battery) {
    m.device = DeviceReading{};
    m.device->facts.battery = battery;
    return m;
}

// A valid choice wins, then a valid icon, then being the hub's own machine; after that the role
// words, the counts and the device reading decide, and desktop is what remains. An unknown choice
// skips the icon too: "Router" over the icon "router" ends at the role "The NAS", hence storage.
TEST_F(MachineWords, TheLookByItsPrecedence) {
    using B = DeviceFacts::Battery;
    using L = MachineLook;
    // A battery that is present points to a laptop and Case::none to a desktop. A default B{} says
    // neither, so the role "mac" decides in that row and gives laptop.
    const B laptop = B::present(50, false, true), desktop = B{B::Case::none};
    auto icon = [](Machine m, std::string i) {
        m.icon = std::move(i);
        return m;
    };
    struct Case {
        const char* what;
        Machine machine;
        // The hub value is compared with the machine's id: "m1" matches and gives server over the
        // role "my laptop", while "m2" does not match and leaves the role to decide.
        std::optional<std::string> hub, choice;
        MachineLook look;
    } cases[] = {
        {"an icon beats the role", icon(machine("The NAS"), "router"), std::nullopt, std::nullopt, L::router},
        {"a choice beats the icon", icon(machine("The NAS"), "router"), std::nullopt, "tablet", L::tablet},
        {"a bad choice never falls back to the icon", icon(machine("The NAS"), "router"), std::nullopt, "Router", L::storage},
        {"a bad icon falls through", icon(machine(), "toaster"), std::nullopt, std::nullopt, L::desktop},
        {"the hub's machine", machine("my laptop"), "m1", std::nullopt, L::server},
        {"the hub's machine with an icon", icon(machine(), "phone"), "m1", std::nullopt, L::phone},
        {"another hub", machine("my laptop"), "m2", std::nullopt, L::laptop},
        {"containers", withCounts(machine("home assistant"), {{"containers", 0}}), std::nullopt, std::nullopt, L::storage},
        {"media", machine("Media centre"), std::nullopt, std::nullopt, L::storage},
        {"plural routers", machine("Routers upstairs"), std::nullopt, std::nullopt, L::router},
        {"Wi-Fi", machine("Wi-Fi bridge"), std::nullopt, std::nullopt, L::router},
        {"wifis is no word", machine("wifisx"), std::nullopt, std::nullopt, L::desktop},
        {"always-on", machine("Always-on box"), std::nullopt, std::nullopt, L::server},
        {"smart home", machine("SMART HOME hub"), std::nullopt, std::nullopt, L::house},
        {"the house list beats the router list", machine("house network"), std::nullopt, std::nullopt, L::house},
        {"a macbook without a reading", machine("Work MacBook"), std::nullopt, std::nullopt, L::laptop},
        {"a mac studio", machine("mac studio"), std::nullopt, std::nullopt, L::desktop},
        {"a mac with a desktop reading", withKind(machine("my mac"), desktop), std::nullopt, std::nullopt, L::desktop},
        {"a desktop role with a laptop reading", withKind(machine("desktop"), laptop), std::nullopt, std::nullopt, L::laptop},
        {"a reading without a kind", withKind(machine("mac"), B{}), std::nullopt, std::nullopt, L::laptop},
        {"counts with apps", withCounts(machine(""), {{"apps", 3}}), std::nullopt, std::nullopt, L::laptop},
        {"desktop words beat the counts", withCounts(machine("imac"), {{"apps", 3}}), std::nullopt, std::nullopt, L::desktop},
        {"macintosh is no mac", machine("macintosh"), std::nullopt, std::nullopt, L::desktop},
        {"nothing at all", machine(""), std::nullopt, std::nullopt, L::desktop},
        {"regex characters", machine(".*(mac|[a-z]+\\"), std::nullopt, std::nullopt, L::laptop},
    };
    for (const auto& c : cases) EXPECT_EQ(look(c.machine, c.hub, c.choice), c.look) << c.what;
    // Puts the deciding word after 1,048,576 letters. It must still be found, and a matcher that
    // recursed for each character could run out of stack here.
    EXPECT_EQ(look(machine(std::string(1 << 20, 'a') + " nas"), std::nullopt, std::nullopt), L::storage);
    EXPECT_EQ(machineLookFromRaw("house"), L::house);
    EXPECT_EQ(title(L::house), "Home automation");
    EXPECT_EQ(symbol(L::storage), "externaldrive.connected.to.line.below");
}

// Only the line for this Mac lowers the first letter, and it leaves "NAS" alone where "Studio"
// becomes "studio". An accent written as a separate code point must stay behind its lowered base
// letter, and an empty role adds no separator.
TEST_F(MachineWords, RoleLine) {
    struct Case {
        const char* role;
        bool thisMac;
        const char* line;
    } cases[] = {
        {"Studio server", true, "This Mac · studio server"},
        {"NAS box", true, "This Mac · NAS box"},
        {"", true, "This Mac"},
        {"X", true, "This Mac · x"},
        {"Élan", true, "This Mac · élan"},
        {"E\u0301lan", true, "This Mac · e\u0301lan"},
        {"studio", true, "This Mac · studio"},
        {"Studio server", false, "Studio server"},
        {"", false, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(roleLine(machine(c.role), c.thisMac), c.line) << c.role;
}

TEST_F(MachineWords, CornerNoteAndProblemLine) {
    // Broken things turn a machine that is itself ok to offline and supply the note. Two lines
    // below, the same two broken things do not show on a resting machine, which stays "Idle".
    EXPECT_EQ(corner(machine("", HubState::ok), ThingCount(3, 2, true)), (Corner{StatusWord::offline, "2 not working"}));
    EXPECT_EQ(corner(machine("", HubState::ok), ThingCount(3, 0, true)), (Corner{StatusWord::online, std::nullopt}));
    EXPECT_EQ(corner(machine("", HubState::resting), ThingCount(3, 2, true)), (Corner{StatusWord::resting, "Idle"}));
    EXPECT_EQ(corner(machine("", HubState::down), ThingCount{}), (Corner{StatusWord::offline, "Offline"}));

    // With an unknown state and no check totals, the note falls back to the role and there is no
    // fraction to show.
    Machine m = machine("Build box", HubState::unknown);
    EXPECT_EQ(note(m), "Build box");
    EXPECT_EQ(working(m), std::nullopt);
    m.total = 4;
    m.passing = 4;
    EXPECT_EQ(note(m), "All checks passing");
    m.passing = 3;
    EXPECT_EQ(note(m), "3 of 4 checks passing");
    // 3 passing of 4 gives 3 / 4 = 0.75.
    EXPECT_EQ(working(m), 0.75);
    // The totals are still 4 and 3 here, so this shows that a machine that is down takes
    // precedence over its check counts.
    m.state = HubState::down;
    EXPECT_EQ(note(m), "Not answering");
    EXPECT_EQ(problemLine(m, now), "Studio isn't answering.");
    m.contact = status::Contact{now - Duration(3600), std::nullopt};
    EXPECT_EQ(problemLine(m, now), "Studio isn't answering. Last heard from 1 hr ago.");
    // The contact from an hour ago is still set, yet no problem line appears, because a machine
    // that is off is not counted as a problem.
    m.state = HubState::off;
    EXPECT_EQ(note(m), "Asleep or away, which is fine");
    EXPECT_EQ(problemLine(m, now), std::nullopt);
}

TEST_F(MachineWords, TheOwnListsNotesAndContents) {
    // The map iterates as apps, jobs, ports, zsh, but the result starts with jobs, so known kinds
    // follow an order of their own. The zero for ports drops out, and a count of 1 turns "apps"
    // into "app".
    Machine m = withCounts(machine(), {{"jobs", 12}, {"apps", 1}, {"zsh", 2}, {"ports", 0}});
    EXPECT_EQ(contents(m), (std::vector<std::string>{"12 jobs", "1 app", "2 zsh"}));
    // Known keys come first under their display names, with casks ahead of brew and claude. The
    // others follow in byte order: "Zeta" before "alpha" because capitals sort lower, and "ébène"
    // last because its first byte is above ASCII. "bats" loses its s for a count of 1.
    m = withCounts(machine(), {{"brew", 1}, {"claude", 1}, {"Zeta", 1}, {"alpha", 3}, {"ébène", 1}, {"casks", 1}, {"bats", 1}});
    EXPECT_EQ(contents(m), (std::vector<std::string>{"1 Homebrew app", "1 Homebrew", "1 Claude's add-on", "1 Zeta",
                                                     "3 alpha", "1 bat", "1 ébène"}));
    EXPECT_TRUE(contents(machine()).empty());

    // The counts alone give no note; the list also needs the time it was read.
    EXPECT_EQ(listNote(m, now), std::nullopt);
    // The total is the sum of the counts, not the number of kinds: six ones and a three make 9
    // from seven entries.
    m.list->at = now - Duration(600);
    EXPECT_EQ(listNote(m, now), "9 things on its own list, read 10 min ago");
    std::map<std::string, std::int64_t> many;
    // 10,000 times 9,223,372,036,854,775,807 is far beyond 64 bits, so the sum has to be kept in
    // something wider for the digits below to come out exactly.
    for (int i = 0; i < 10000; ++i) many["k" + std::to_string(i)] = std::numeric_limits<std::int64_t>::max();
    Machine big = withCounts(machine(), many);
    big.list->at = now;
    EXPECT_EQ(listNote(big, now), "92233720368547758070000 things on its own list, read just now");
    EXPECT_EQ(contents(big).size(), 10000u);

    EXPECT_TRUE(listNotes(machine(), now).empty());
    // No read time is set, which is why the sentence ends in "never". Failed kinds get a sentence
    // of their own, in the order given, with "casks" shown under its display name.
    Machine stale = withCounts(machine("", HubState::resting), {});
    stale.list->stale = true;
    stale.list->failed = {"login", "casks", "jobs"};
    EXPECT_EQ(listNotes(stale, now),
              (std::vector<std::string>{"Studio is asleep or away, so this is its last list, from never.",
                                        "Studio: couldn't read login or Homebrew apps or jobs, so those show the last list."}));
    // The list is still stale, but a machine that is ok gets the shorter sentence without the part
    // about being asleep. Clearing failed removes the second sentence.
    stale.state = HubState::ok;
    stale.list->at = now - Duration(7200);
    stale.list->failed.clear();
    EXPECT_EQ(listNotes(stale, now), (std::vector<std::string>{"Studio's last list is from 2 hr ago."}));
}

TEST_F(MachineWords, LastNews) {
    Machine m = machine();
    EXPECT_EQ(lastNews(m, {}, std::nullopt, now), std::nullopt);
    status::Check a, b;
    a.checkedAt = now - Duration(7200);
    b.checkedAt = now - Duration(600);
    // The newest check counts: 600 seconds ago beats 7200, whatever their order.
    EXPECT_EQ(lastNews(m, {a, b}, std::nullopt, now), "Last checked 10 min ago");
    // A contact three hours old is preferred to a check from ten minutes ago. The report time two
    // minutes ahead of now, set on the machine, does not displace it.
    m.contact = status::Contact{now - Duration(3 * 3600), std::nullopt};
    m.lastReport = now + Duration(120);
    EXPECT_EQ(lastNews(m, {a, b}, std::nullopt, now), "Last heard from 3 hr ago");
    // The time passed in is now used although the older contact is still set, and a moment in the
    // future reads as "just now" instead of a negative age.
    EXPECT_EQ(lastNews(m, {}, now + Duration(60), now), "Last report just now");
    // The device reading from 300 seconds ago is newer than the passed time of 900 seconds ago, so
    // it gives the 5 minutes.
    m.device = DeviceReading{now - Duration(300), {}, std::nullopt};
    EXPECT_EQ(lastNews(m, {}, now - Duration(900), now), "Last report 5 min ago");
}

TEST_F(MachineWords, TheWholeSnapshotsWords) {
    status::Status s;
    EXPECT_EQ(workingWords(s), (WorkingWords{"none added yet", false}));
    Machine up = machine();
    Machine resting = machine("", HubState::resting);
    resting.id = "m2";
    s.machines = {up, resting};
    status::Check ok;
    ok.name = "c";
    ok.machine = "m1";
    ok.state = HubState::ok;
    s.checks = {ok};
    // The resting machine counts towards the 2 but not as working, and it does not raise the flag.
    EXPECT_EQ(workingWords(s), (WorkingWords{"1 of 2 on and working", false}));
    s.machines[1].state = HubState::unknown;
    EXPECT_EQ(workingWords(s), (WorkingWords{"1 not checked", false}));
    s.checks.clear();
    s.machines[1].state = HubState::ok;
    EXPECT_EQ(workingWords(s), (WorkingWords{"everything working", false}));
    // When no machine has been checked the wording changes as a whole; it does not become "2 not
    // checked".
    s.machines[0].state = s.machines[1].state = HubState::unknown;
    EXPECT_EQ(workingWords(s), (WorkingWords{"none checked yet", false}));
    s.machines[0].state = s.machines[1].state = HubState::down;
    EXPECT_EQ(workingWords(s), (WorkingWords{"2 not answering", true}));
    status::Check broken = ok;
    broken.state = HubState::down;
    // Both machines are still down, so this also shows that a failing check takes the place of "2
    // not answering".
    s.checks = {broken};
    EXPECT_EQ(workingWords(s), (WorkingWords{"1 thing not working", true}));
    // The same check listed twice counts as two, since entries are not merged by name.
    s.checks = {broken, broken};
    EXPECT_EQ(workingWords(s), (WorkingWords{"2 things not working", true}));

    EXPECT_EQ(online(status::Status::Totals{0, 0, 2, 3, 0}), "2 of 3 online");
    // A problem is placed by exact name. "Studio" is the label of both machines and resolves to
    // the first, "c" is a check and leads to its machine, and "studio" in lower case matches
    // nothing.
    EXPECT_EQ(place(s, status::Problem{"Studio", "", std::nullopt, std::nullopt}), (ProblemPlace{"m1", std::nullopt}));
    EXPECT_EQ(place(s, status::Problem{"c", "", std::nullopt, std::nullopt}), (ProblemPlace{"m1", "c"}));
    EXPECT_EQ(place(s, status::Problem{"studio", "", std::nullopt, std::nullopt}), std::nullopt);

    EXPECT_EQ(note(status::Problem{"n", "", std::nullopt, std::nullopt}, now), "");
    EXPECT_EQ(note(status::Problem{"n", "Disk full", std::nullopt, std::nullopt}, now), "Disk full");
    // Ten seconds is worded as under a minute. The comma in the next line appears only when there
    // is both a text and a start time.
    EXPECT_EQ(note(status::Problem{"n", "", now - Duration(10), std::nullopt}, now), "for under a minute");
    EXPECT_EQ(note(status::Problem{"n", "Disk full", now - Duration(7200), std::nullopt}, now), "Disk full, for 2 hr");

    status::CanDo can{"ssh", status::Proof::no, std::nullopt};
    EXPECT_EQ(statusWord(can), StatusWord::offline);
    EXPECT_EQ(answer(can), "No");
}

TEST(LiveMarks, HaloByStyleAndStateAndThePill) {
    using S = LiveMarks::State;
    using H = LiveMarks::Halo;
    const LiveStyle styles[] = {LiveStyle::quiet, LiveStyle::glow, LiveStyle::rings, LiveStyle::pill};
    // Rows follow the styles array and columns the numeric value of State, so the table relies on
    // working, asking and quiet being 0, 1 and 2. Adding or reordering states means changing the
    // columns too.
    const H expected[4][3] = {
        {H::none, H::none, H::none},
        {H::glow, H::glow, H::none},
        {H::workingRing, H::askingRing, H::none},
        {H::none, H::none, H::none},
    };
    for (int style = 0; style < 4; ++style)
        for (S state : {S::working, S::asking, S::quiet})
            EXPECT_EQ(LiveMarks::halo(styles[style], state), expected[style][static_cast<int>(state)])
                << style << " " << static_cast<int>(state);

    EXPECT_EQ(LiveMarks::state(StatusWord::working), S::working);
    EXPECT_EQ(LiveMarks::state(StatusWord::needsYou), S::asking);
    EXPECT_EQ(LiveMarks::state(StatusWord::failed), S::quiet);

    // 3725 seconds is 1 hour, 2 minutes and 5 seconds, and the seconds are dropped. Asking shows
    // no time even when one is given, and a quiet state or another style gives no pill at all.
    EXPECT_EQ(LiveMarks::pill(LiveStyle::pill, S::working, 3725), "Working · 1h 2m");
    EXPECT_EQ(LiveMarks::pill(LiveStyle::pill, S::working, std::nullopt), "Working");
    EXPECT_EQ(LiveMarks::pill(LiveStyle::pill, S::asking, 10), "Asking");
    EXPECT_EQ(LiveMarks::pill(LiveStyle::pill, S::quiet, 10), std::nullopt);
    EXPECT_EQ(LiveMarks::pill(LiveStyle::rings, S::working, 10), std::nullopt);
    EXPECT_EQ(LiveMarks::phoneSummary(LiveStyle::glow), "A gentle light behind a bot that is working or asking");
}

}  // namespace
}  // namespace velto::kit
