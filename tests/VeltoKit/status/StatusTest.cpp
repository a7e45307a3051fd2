/*
 * Sets out, record by record, how forgiving the status reader is. In general a field of the wrong
 * type falls back to its default, and a row goes when the field that identifies it is missing;
 * project rows are stricter. Each test feeds in a small JSON object mixing good and bad parts,
 * then compares what is left, often with a default-built record so that an unexpected value in
 * another field shows up too.
 */
#include "VeltoKit/status/Status.h"

#include <gtest/gtest.h>

#include "tests/VeltoKit/foundation/RecordTesting.h"

namespace velto::kit::status {
namespace {

using platform::Date;
using test::mustRead;

TEST(Status, AnEmptyObjectIsAnEmptySnapshotAndOnlyANonObjectFails) {
    EXPECT_EQ(mustRead<Status>("{}"), Status{});
    // Each field here has a wrong type or is null, and the result must equal a snapshot that was
    // given nothing.
    auto odd = mustRead<Status>(R"({"hub":"x","health":[],"totals":3,"addOnsList":null,"machines":{},"checks":"no",
                                    "generatedAt":17,"mapUpdated":5})");
    EXPECT_EQ(odd, Status{});
    EXPECT_FALSE(test::read<Status>("[]"));
    EXPECT_FALSE(test::read<Status>("<html>"));
}

TEST(Status, TopLevelRecordsReadByTheirRules) {
    // The state is compared by exact case, so Problem with a capital doesn't count as one. The
    // unreadable startedAt costs that field and the hub stays. The problem without a name goes.
    // The flag stale needs a real true, so "yes" reads as false.
    auto s = mustRead<Status>(R"({
        "generatedAt":"2026-03-01T10:00:00.250Z","mapUpdated":"yesterday",
        "hub":{"machine":"studio","startedAt":"bad"},
        "health":{"state":"Problem","headline":"All good","problems":[{"name":"Disk"},{"detail":"no name"}]},
        "totals":{"passing":"3","checked":9,"machinesUp":2},
        "addOnsList":{"machine":"m1","at":"2026-03-01T10:00:00Z","stale":"yes"}})");
    // The quarter second is kept, not rounded away.
    EXPECT_EQ(s.generatedAt, Date::fromUnix(1772359200.25));
    EXPECT_EQ(s.mapUpdated, "yesterday");
    EXPECT_EQ(s.hub, (Status::Hub{"studio", std::nullopt}));
    ASSERT_TRUE(s.health);
    EXPECT_FALSE(s.health->isProblem);
    EXPECT_EQ(s.health->headline, "All good");
    ASSERT_EQ(s.health->problems.size(), 1u);
    EXPECT_EQ(s.health->problems[0], (Problem{"Disk", "", std::nullopt, std::nullopt}));
    EXPECT_EQ(s.totals, (Status::Totals{0, 9, 2, 0, 0}));
    EXPECT_EQ(s.addOnsList, (Status::AddOnsList{"m1", Date::fromUnix(1772359200), false}));
    EXPECT_TRUE(mustRead<Status>(R"({"health":{"state":"problem"}})").health->isProblem);
    // A state that isn't text is no problem either, and the health record is still there to ask.
    EXPECT_FALSE(mustRead<Status>(R"({"health":{"state":1}})").health->isProblem);
}

TEST(Status, ProjectRowsAreDroppedOnlyForRequiredFieldsAndStrictTimes) {
    // p1 has no category, p3 has an unreadable time and p5 has a number as description; each loses
    // the whole row. p4 stays, because a null description reads as none and a hidden flag that
    // isn't true or false reads as false. An empty category is accepted, a missing one isn't.
    auto s = mustRead<Status>(R"({"projects":[
        {"id":"p1","name":"Site"},
        {"id":"p2","name":"Blog","category":"Work","lastChanged":"2026-03-01T10:00:00Z","description":"Words","hidden":true},
        {"id":"p3","name":"X","category":"","lastChanged":"not a time"},
        {"id":"p4","name":"Y","category":"","hidden":"yes","description":null},
        {"id":"p5","name":"Z","category":"","description":4}]})");
    ASSERT_EQ(s.projects.size(), 2u);
    EXPECT_EQ(s.projects[0], (ProjectInfo{"p2", "Blog", "Work", Date::fromUnix(1772359200), "Words", true}));
    EXPECT_EQ(s.projects[1], (ProjectInfo{"p4", "Y", "", std::nullopt, std::nullopt, false}));
}

TEST(Status, MachinesFallBackAndKeepTheirOrder) {
    auto s = mustRead<Status>(R"({"machines":[
        {"id":"m1"},
        {"label":"no id"},
        {"id":"m2","label":4,"state":"resting","passing":3,"total":"4",
         "can":[{"name":"ssh","proof":"yes"},{"proof":"no"},{"name":"sleep","proof":"maybe"}],
         "list":{"counts":{"jobs":"3"},"failed":["login"],"needsAdmin":["jobs"],"stale":true},
         "contact":{"at":"2026-03-01T10:00:00Z","error":"refused"}},
        {"id":"m3","state":"melting","list":[],"contact":{"error":{"text":"Timed out"}}}]})");
    ASSERT_EQ(s.machines.size(), 3u);
    // Built from defaults, so the comparison also proves that an id alone sets nothing but the id
    // and the label taken from it.
    Machine bare;
    bare.id = "m1";
    bare.label = "m1";
    EXPECT_EQ(s.machines[0], bare);
    const auto& m2 = s.machines[1];
    EXPECT_EQ(m2.label, "m2");
    EXPECT_EQ(m2.state, HubState::resting);
    EXPECT_EQ(m2.passing, 3);
    // The total came as the text "4", which isn't converted, while passing came as a number and is
    // kept.
    EXPECT_EQ(m2.total, 0);
    // The entry without a name goes. An unrecognised proof such as maybe becomes unknown and its
    // entry stays.
    EXPECT_EQ(m2.can, (std::vector<CanDo>{{"ssh", Proof::yes, std::nullopt}, {"sleep", Proof::unknown, std::nullopt}}));
    // The jobs count is text, so counts ends up empty while failed, needsAdmin and stale survive.
    EXPECT_EQ(m2.list, (ListInfo{std::nullopt, true, {"login"}, {}, {"jobs"}}));
    // An error has to be an object: the plain text "refused" is dropped and the contact time
    // stays. The third machine shows the opposite, an error kept without any time.
    EXPECT_EQ(m2.contact, (Contact{Date::fromUnix(1772359200), std::nullopt}));
    EXPECT_EQ(s.machines[2].state, HubState::unknown);
    EXPECT_FALSE(s.machines[2].list);
    EXPECT_EQ(s.machines[2].contact, (Contact{std::nullopt, Trouble{std::nullopt, "Timed out"}}));
}

TEST(Status, ChecksNeedOnlyAName) {
    auto s = mustRead<Status>(R"({"checks":[
        {"name":"web"},
        {"kind":"job"},
        {"name":"db","kind":"service","machine":"m1","port":5432,"state":"down","source":"live","dependsOn":["disk",3],
         "found":true,"presence":"gone","from":"macos","installed":false,"commandLine":"yes","launchdLabel":"com.db"},
        {"name":"odd","state":"melting","presence":"lost","from":"them","port":"80"}]})");
    ASSERT_EQ(s.checks.size(), 3u);
    Check bare;
    bare.name = "web";
    EXPECT_EQ(s.checks[0], bare);
    // The default is the word none, not empty text, and it is what checkedBy answers with "Nothing
    // checks this from here yet".
    EXPECT_EQ(s.checks[0].source, "none");
    const auto& db = s.checks[1];
    EXPECT_EQ(db.port, 5432);
    EXPECT_EQ(db.state, HubState::down);
    // One number among the names empties the whole list, so disk is lost too. Lists of records
    // differ: there just the bad row goes.
    EXPECT_TRUE(db.dependsOn.empty());
    EXPECT_TRUE(db.found);
    EXPECT_EQ(db.presence, Presence::gone);
    EXPECT_EQ(db.from, JobFrom::macos);
    EXPECT_EQ(db.installed, false);
    EXPECT_FALSE(db.commandLine);
    EXPECT_EQ(db.launchdLabel, "com.db");
    const auto& odd = s.checks[2];
    // An unrecognised state becomes unknown because a check must have one. Presence and from may
    // be absent, so unrecognised words leave them empty, as does a port given as text.
    EXPECT_EQ(odd.state, HubState::unknown);
    EXPECT_FALSE(odd.presence);
    EXPECT_FALSE(odd.from);
    EXPECT_FALSE(odd.port);
    // The parser itself reports no match; turning that into unknown happens when the record is
    // read.
    EXPECT_EQ(hubStateFromRaw("melting"), std::nullopt);
    EXPECT_EQ(hubStateFromRaw("resting"), HubState::resting);
}

TEST(Status, RowsOfAttentionAddOnsChangesAndApprovals) {
    auto s = mustRead<Status>(R"({
        "attention":[{"area":"jobs","items":[{"problem":"Stopped"},{"detail":"no problem"}]},{"label":"no area"}],
        "addOns":[{"name":"review"},{"name":"lint","kind":"skill","names":{"claude":"Lint","codex":3},
                   "by":{"m1":{"claude":"on"}},"presence":"here","claude":true,"missing":["codex"]},
                  {"name":"x","presence":"soon","by":{"m1":"on"}}],
        "changes":[{"name":"web"},{"name":"db","at":"1970-01-02T00:00:00Z","state":"down"},{"state":"ok"}],
        "autoAllow":[{"sentence":"Ran tests","at":"1970-01-02T00:00:00.250Z"},{"from":"no sentence"}]})");
    ASSERT_EQ(s.attention.size(), 1u);
    // A group without a label shows its area instead, but one without an area is dropped even
    // though it has a label.
    EXPECT_EQ(s.attention[0].label, "jobs");
    EXPECT_EQ(s.attention[0].hint, "");
    EXPECT_EQ(s.attention[0].items, (std::vector<AttentionGroup::Item>{{"Stopped", ""}}));

    ASSERT_EQ(s.addOns.size(), 3u);
    EXPECT_EQ(s.addOns[0].id(), ":review");
    EXPECT_FALSE(s.addOns[0].found);
    EXPECT_TRUE(s.addOns[0].names.empty());
    const auto& lint = s.addOns[1];
    EXPECT_EQ(lint.id(), "skill:lint");
    // The codex name is a number, and that empties the whole map, Lint included.
    EXPECT_TRUE(lint.names.empty());
    EXPECT_EQ(lint.by.at("m1").at("claude"), "on");
    EXPECT_EQ(lint.presence, Presence::here);
    EXPECT_TRUE(lint.claude);
    EXPECT_EQ(lint.missing, std::vector<std::string>{"codex"});
    EXPECT_FALSE(s.addOns[2].presence);
    // Each machine's entry must itself be an object of texts, so "on" directly under m1 leaves
    // nothing.
    EXPECT_TRUE(s.addOns[2].by.empty());

    ASSERT_EQ(s.changes.size(), 2u);
    // A change without a time still gets an id, counted as 0 seconds, so two undated changes with
    // the same name would share it.
    EXPECT_EQ(s.changes[0].id(), "web 0.0");
    EXPECT_EQ(s.changes[0].state, HubState::unknown);
    EXPECT_EQ(s.changes[1].id(), "db 86400.0");
    ASSERT_EQ(s.autoAllow.size(), 1u);
    EXPECT_EQ(s.autoAllow[0].id(), "86400.25 Ran tests");
}

}  // namespace
}  // namespace velto::kit::status
