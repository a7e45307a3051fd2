/*
 * Follows a whole status snapshot from bytes to derived answers: which rows survive decoding, how
 * rows are identified, how a project is added, and what is concluded about automatic approvals and
 * hidden projects. A stored snapshot supplies the broad case, while short inline JSON isolates
 * single rules. The refresh timing is tested here as well, as plain functions of two times, and
 * the stored status inputs are replayed through the fuzz routine.
 */
#include <gtest/gtest.h>

#include "fuzz/StatusFuzzInput.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TempDir.h"
#include "VeltoKit/status/StateRefresh.h"
#include "VeltoKit/status/Status.h"

namespace velto::kit::status {
namespace {

using platform::Date;
using platform::Duration;
using platform::json::DecodeError;
using test::mustRead;

// The check here is an EXPECT because a failing ASSERT returns without a value, which a function
// returning Status can't do.
Status fixture() {
    auto read = Status::decoded(test::readWholeFile(test::sourceDir() / "tests/fixtures/status/snapshot.json"));
    EXPECT_TRUE(read.ok()) << read.error().message();
    return std::move(read).value();
}

TEST(Snapshot, TheFixtureKeepsEveryReadableRowAndDropsTheRest) {
    const Status s = fixture();
    EXPECT_EQ(s.generatedAt, Date::fromUnix(1772359200));
    EXPECT_EQ(s.hub, (Status::Hub{"studio", Date::fromUnix(1772265600)}));
    ASSERT_TRUE(s.health);
    EXPECT_TRUE(s.health->isProblem);
    ASSERT_EQ(s.health->problems.size(), 1u);
    EXPECT_EQ(s.health->problems[0].id(), "Backups");
    EXPECT_EQ(s.totals, (Status::Totals{3, 5, 1, 2, 0}));  // 3.0 counts, "many" doesn't

    ASSERT_EQ(s.machines.size(), 2u);
    const Machine& studio = s.machines[0];
    EXPECT_EQ(studio.list->counts, (std::map<std::string, std::int64_t>{{"jobs", 12}, {"services", 3}}));
    EXPECT_EQ(studio.can.size(), 2u);
    EXPECT_EQ(studio.can[1].proof, Proof::unknown);
    // The error happened 3600 seconds before generatedAt and keeps its own time.
    EXPECT_EQ(studio.contact->error, (Trouble{Date::fromUnix(1772355600), "Timed out"}));
    ASSERT_TRUE(studio.device);
    EXPECT_EQ(studio.device->facts.computerName, "Ana's Studio");
    EXPECT_EQ(studio.device->facts.battery.kind, DeviceFacts::Battery::Case::none);
    EXPECT_EQ(studio.device->running, (std::vector<RunningApp>{{"com.velto.connect", "Velto Connect"}}));
    // A device without facts is none; the machine stays, its label falls back to its id.
    EXPECT_EQ(s.machines[1].id, "air");
    EXPECT_EQ(s.machines[1].label, "air");
    EXPECT_EQ(s.machines[1].state, HubState::unknown);
    EXPECT_FALSE(s.machines[1].device);

    ASSERT_EQ(s.checks.size(), 4u);
    const Check& db = s.checks[1];
    EXPECT_EQ(db.shownName(), "Database");
    EXPECT_EQ(db.from, JobFrom::you);
    EXPECT_EQ(db.installed, true);
    EXPECT_TRUE(db.commandLine);
    EXPECT_EQ(s.checks[3].presence, Presence::new_);

    ASSERT_EQ(s.attention.size(), 2u);
    EXPECT_EQ(s.attention[0].items.size(), 1u);  // the item without a problem goes, its group stays
    EXPECT_EQ(s.attention[1].label, "ports");
    ASSERT_EQ(s.addOns.size(), 2u);
    EXPECT_EQ(s.addOns[0].id(), "skill:review");
    // The id is kind, colon, name; with no kind the colon still leads.
    EXPECT_EQ(s.addOns[1].id(), ":lint");
    EXPECT_TRUE(s.addOns[1].names.empty());
    EXPECT_FALSE(s.addOns[1].presence);
    EXPECT_EQ(s.addOnsList, (Status::AddOnsList{"studio", Date::fromUnix(1772355600), true}));
    ASSERT_EQ(s.changes.size(), 2u);
    // A change is identified by name and then time, an approval below by time and then sentence.
    // The time is in seconds since 1970.
    EXPECT_EQ(s.changes[0].id(), "db 86400.0");
    EXPECT_EQ(s.changes[1].id(), "disk 0.0");
    ASSERT_EQ(s.autoAllow.size(), 2u);
    EXPECT_EQ(s.autoAllow[0].id(), "86400.25 Ran the tests");
    EXPECT_EQ(s.autoAllow[1].id(), "0.0 Ran the tests");
    EXPECT_EQ(s.mapUpdated, "a minute ago");

    // Comparing the whole id list catches a lost row, an extra row and a changed order at once.
    std::vector<std::string> ids;
    for (const auto& p : s.projects) ids.push_back(p.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"Work/site", "notes", "old"}));
    EXPECT_FALSE(s.projects[1].hidden);  // "yes" isn't a flag
}

TEST(Snapshot, OnlyBytesThatAreNoObjectFailAndWithTheDecodersError) {
    // Valid JSON of the wrong type, a web page, an empty body and a bare string: four ways for a
    // reply not to be an object.
    for (const char* bytes : {"[]", "<html><body>Bad gateway</body></html>", "", "\"status\""}) {
        auto read = Status::decoded(bytes);
        ASSERT_FALSE(read.ok()) << bytes;
        // Status::decoded must hand on the decoder's own error unchanged, so callers can still
        // tell a wrong type from bad syntax.
        EXPECT_EQ(read.error(), platform::json::decode<Status>(bytes).error()) << bytes;
        EXPECT_FALSE(read.error().message().empty());
    }
    EXPECT_EQ(Status::decoded("[]").error().kind, DecodeError::Kind::wrongType);
    EXPECT_EQ(Status::decoded("<html>").error().kind, DecodeError::Kind::syntax);
    // A nested record of the wrong shape costs that field only.
    auto s = mustRead<Status>(R"({"hub":"studio","mapUpdated":"now","totals":{"passing":"3","checked":3.0}})");
    EXPECT_FALSE(s.hub);
    EXPECT_EQ(s.mapUpdated, "now");
    EXPECT_EQ(s.totals, (Status::Totals{0, 3, 0, 0, 0}));
}

TEST(Snapshot, IdentitiesWriteSecondsSince1970InFixedDecimals) {
    // The text has at least one decimal and no exponent, so a large time reads 1772359200.0. Times
    // before 1970 go negative: half a second earlier is -0.5. These strings are part of row
    // identities, so another format would make the same row look like a new one.
    struct Case {
        const char* at;
        const char* seconds;
    } cases[] = {
        {"1970-01-02T00:00:00Z", "86400.0"},
        {"1970-01-02T00:00:00.250Z", "86400.25"},
        {"2026-03-01T10:00:00Z", "1772359200.0"},
        {"1969-12-31T23:59:59.500Z", "-0.5"},
    };
    for (const auto& c : cases) {
        const std::string at = c.at;
        // The raw strings break off just inside the quotes of "at", so the same time lands in both
        // a change and an approval.
        auto s = mustRead<Status>(R"({"changes":[{"name":"db","at":")" + at + R"("}],"autoAllow":[{"sentence":"Ran it","at":")" +
                                  at + R"("}]})");
        ASSERT_EQ(s.changes.size(), 1u);
        EXPECT_EQ(s.changes[0].id(), std::string("db ") + c.seconds);
        EXPECT_EQ(s.autoAllow[0].id(), std::string(c.seconds) + " Ran it");
    }
}

TEST(Snapshot, AddingAProjectSplitsItsPathOnce) {
    const Date now = Date::fromUnix(1772359200);
    // The split is at the first slash that has text before it: Work/site/blog gives Work and
    // site/blog. Slashes in front are skipped, and one after a lone name is dropped. Work//site
    // uses up a single slash, so the name keeps the other. With no text at all, as in ///, the
    // whole path becomes the name.
    struct Case {
        const char* path;
        const char* category;
        const char* name;
    } cases[] = {
        {"Work/site/blog", "Work", "site/blog"}, {"notes", "", "notes"}, {"/notes", "", "notes"},
        {"notes/", "", "notes"},                  {"/Work/site", "Work", "site"}, {"Work//site", "Work", "/site"},
        {"", "", ""},                              {"///", "", "///"},
    };
    for (const auto& c : cases) {
        const Status after = Status{}.adding(c.path, now);
        ASSERT_EQ(after.projects.size(), 1u) << c.path;
        // The id stays the path exactly as given, slashes included, and the time is the one passed
        // in.
        EXPECT_EQ(after.projects[0], (ProjectInfo{c.path, c.name, c.category, now, std::nullopt, false})) << c.path;
    }
    Status s = fixture();
    const auto before = s.projects;
    s = s.adding("Work/site/blog", now);
    EXPECT_EQ(s.projects.size(), before.size() + 1);
    // A path that matches an existing id apart from letter case adds nothing and leaves the whole
    // status equal. The first matches the project just added, the second the fixture's Work/site.
    EXPECT_EQ(s.adding("WORK/SITE/BLOG", now), s);
    EXPECT_EQ(s.adding("work/Site", now), s);
    // Letter case is compared beyond ASCII.
    Status accented = Status{}.adding("Élan", now);
    EXPECT_EQ(accented.adding("élan", now), accented);
}

TEST(Snapshot, AutomaticApprovalsAndHiddenProjects) {
    const Status s = fixture();
    EXPECT_EQ(s.autoAllowState(), HubState::ok);
    EXPECT_EQ(Status{}.autoAllowState(), HubState::unknown);
    // The check is looked up by exact name, so the lower-case one isn't found and the state is
    // unknown, not down.
    EXPECT_EQ(mustRead<Status>(R"({"checks":[{"name":"auto-allow","state":"down"}]})").autoAllowState(), HubState::unknown);
    // Of two checks with the same name the first decides.
    EXPECT_EQ(mustRead<Status>(R"({"checks":[{"name":"Auto-allow","state":"down"},{"name":"Auto-allow","state":"ok"}]})")
                  .autoAllowState(),
              HubState::down);
    ASSERT_EQ(visible(s.projects).size(), 2u);
    EXPECT_EQ(visible(s.projects)[1].id, "notes");
    ASSERT_EQ(hiddenOnes(s.projects).size(), 1u);
    EXPECT_EQ(hiddenOnes(s.projects)[0].id, "old");
}

TEST(StateRefresh, AtMostOnceASecond) {
    using StateRefresh::Decision;
    const Date now = Date::fromUnix(1772359200);
    // ago is the seconds since the last refresh, empty if there was none. After 0.25 seconds the
    // remaining 0.75 is waited out; at exactly 1 the refresh may go ahead. With -2 the last
    // refresh lies in the future, as after a clock set back: decide answers now instead of waiting
    // 3 seconds, yet onActivation stays false.
    struct Case {
        std::optional<double> ago;
        Decision decision;
        bool onActivation;
    } cases[] = {
        {std::nullopt, Decision::now(), true},
        {0.25, Decision::later(0.75), false},
        {1, Decision::now(), true},
        {-2, Decision::now(), false},
    };
    for (const auto& c : cases) {
        std::optional<Date> last;
        if (c.ago) last = now - Duration(*c.ago);
        EXPECT_EQ(StateRefresh::decide(last, now), c.decision) << c.ago.value_or(-1);
        EXPECT_EQ(StateRefresh::onActivation(last, now), c.onActivation) << c.ago.value_or(-1);
    }
    EXPECT_EQ(StateRefresh::whileWatching, std::chrono::seconds(60));
}

TEST(StatusFixtures, EveryInputKeepsItsPromises) { test::replayFixtures("status", fuzz::runStatusInput); }

}  // namespace
}  // namespace velto::kit::status
