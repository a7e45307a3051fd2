/*
 * Pins how a plan's work log is read from JSON and how a worker's last sign of life and chip are
 * chosen and worded. The tests share one fixed "now" and otherwise build their own values, so they
 * can run in any order. Reading is lenient field by field, while the wording and chip tables sit
 * on the edges where the answer changes.
 */
#include <gtest/gtest.h>

#include "VeltoKit/plans/PlanWorkLog.h"
#include "VeltoKit/plans/WorkerChip.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"

namespace velto::kit {
namespace {

using platform::Date;
using test::mustRead;

// The same instant as 2026-03-01T10:00:00Z, the time that the first log entry below must read as.
const Date heardNow = Date::fromUnix(1772359200);

TEST(WorkerWords, HowLongAgoRoundsHalvesAwayFromZeroAtEachStep) {
    struct Case {
        const char* name;
        std::optional<Date> at;
        std::string words;
    };
    auto ago = [](double seconds) { return std::optional<Date>(heardNow - platform::Duration(seconds)); };
    // The pairs straddle each rounding edge. 89 s is 1.48 minutes and gives 1, while 90 s is 1.5
    // and gives 2. At 59:30 the minutes round to 60, so the words move on to "1 hour ago" and
    // never say "60 minutes". Hours last until they round to 48: 47 h 29 stays in hours, 47 h 30
    // becomes 2 days. A time in the future, as from a clock running ahead, counts as now.
    std::vector<Case> cases{
        {"none", std::nullopt, "not heard from yet"},
        {"now", ago(0), "just now"},
        {"29 s", ago(29), "just now"},
        {"30 s", ago(30), "1 minute ago"},
        {"89 s", ago(89), "1 minute ago"},
        {"90 s", ago(90), "2 minutes ago"},
        {"59:29", ago(59 * 60 + 29), "59 minutes ago"},
        {"59:30", ago(59 * 60 + 30), "1 hour ago"},
        {"1 h 30", ago(90 * 60), "2 hours ago"},
        {"47 h 29", ago(47 * 3600 + 29 * 60), "47 hours ago"},
        {"47 h 30", ago(47 * 3600 + 30 * 60), "2 days ago"},
        {"a year", ago(365 * 86400.0), "365 days ago"},
        {"in the future", ago(-3600), "just now"},
    };
    for (const auto& c : cases) EXPECT_EQ(WorkerWords::seen(c.at, heardNow), c.words) << c.name;

    PlanWorker worker{"Cursor", OutsideApp::cursor, std::nullopt, WorkerState::fromRaw("live"), std::nullopt, std::nullopt};
    EXPECT_EQ(worker.lastSeen(heardNow), "Not heard from yet");
    worker.seenAt = heardNow - platform::Duration(5 * 60);
    EXPECT_EQ(worker.lastSeen(heardNow), "Last seen 5 minutes ago");
}

TEST(PlanWorkLog, ReadsEntriesOneByOneAndTheWorkerLeniently) {
    // Four entries go in and three come out: the second is dropped because it has no text, while
    // the last stays because an empty text is enough. From there on, the indexes below are one
    // less than the position in the JSON.
    auto log = mustRead<PlanWorkLog>(R"({"itemId":"i1","worker":{"app":"codex","state":"live"},"entries":[
        {"at":"2026-03-01T10:00:00Z","worker":"Codex","kind":"took-over","text":"Took it over","ref":"abc"},
        {"worker":"Codex","kind":"note"},
        {"at":"soon","worker":4,"kind":"Claimed","text":"Mine","ref":5},
        {"kind":null,"text":""}]})");
    EXPECT_EQ(log.itemId, "i1");
    EXPECT_FALSE(log.worker);  // a worker needs a name
    ASSERT_EQ(log.entries.size(), 3u);
    EXPECT_EQ(log.entries[0].at, Date::fromUnix(1772359200));
    EXPECT_EQ(log.entries[0].kind.kind(), PlanWorkEntry::Kind::Case::tookOver);
    EXPECT_EQ(log.entries[0].ref, "abc");
    // Fields of the wrong type fall back one by one without costing the entry, and an unfamiliar
    // kind keeps its raw word. Kinds are case-sensitive, so "Claimed" isn't "claimed".
    EXPECT_EQ(log.entries[1].at, std::nullopt);
    EXPECT_EQ(log.entries[1].worker, "");
    EXPECT_EQ(log.entries[1].kind.kind(), PlanWorkEntry::Kind::Case::unknown);
    EXPECT_EQ(log.entries[1].kind.rawValue(), "Claimed");
    EXPECT_EQ(log.entries[1].ref, std::nullopt);
    EXPECT_EQ(log.entries[2].kind.rawValue(), "");

    // Entries that aren't a list read as none, but a log that isn't an object doesn't read at all.
    auto bare = mustRead<PlanWorkLog>(R"({"entries":"none","worker":{"name":"Cursor","app":"cursor"}})");
    EXPECT_EQ(bare.itemId, "");
    ASSERT_TRUE(bare.worker);
    EXPECT_EQ(bare.worker->app, OutsideApp::cursor);
    EXPECT_TRUE(bare.entries.empty());
    EXPECT_FALSE(test::read<PlanWorkLog>("[]"));
}

TEST(PlanWorkEntry, KindsReadBackAndTheIdentityWritesSeconds) {
    // Words that name no kind, such as the empty one and "took_over" with an underscore, must also
    // come back unchanged.
    for (const char* word : {"claimed", "took-over", "changed", "note", "released", "commit", "", "took_over"})
        EXPECT_EQ(PlanWorkEntry::Kind::fromRaw(word).rawValue(), word);
    EXPECT_EQ(PlanWorkEntry::Kind::fromRaw("commit").kind(), PlanWorkEntry::Kind::Case::commit);

    PlanWorkEntry e{std::nullopt, "w", PlanWorkEntry::Kind::fromRaw("note"), "t", std::nullopt};
    // A missing time is written as 0.0, and whole seconds keep their ".0".
    EXPECT_EQ(e.id(), "0.0 w t");
    e.at = Date::fromUnix(1.5);
    EXPECT_EQ(e.id(), "1.5 w t");
    e.at = Date::fromUnix(1772359200);
    e.worker = "";
    e.text = "";
    // Both separators stay when worker and text are empty, hence the two trailing spaces.
    EXPECT_EQ(e.id(), "1772359200.0  ");
}

TEST(PlanWorkLogRequest, WritesItsKeysInOrder) {
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ((PlanWorkLogRequest{"i1", 20}).toJson().dump(), R"({"itemId":"i1","limit":20})");
}

TEST(WorkerChip, FirstRuleThatApplies) {
    auto item = [](const char* state, std::optional<std::string> owner, std::optional<const char*> worker) {
        PlanItem i;
        i.id = "i";
        i.title = "T";
        i.kind = PlanKind::step();
        i.state = PlanState::fromRaw(state);
        i.owner = std::move(owner);
        if (worker) i.worker = PlanWorker{"Codex", OutsideApp::codex, std::nullopt, WorkerState::fromRaw(*worker),
                                          std::nullopt, std::nullopt};
        return i;
    };
    struct Case {
        const char* name;
        PlanItem item;
        bool asking, busy;
        std::optional<WorkerChip> chip;
    };
    std::vector<Case> cases{
        {"dropped, asking and busy", item("dropped", "Ann", "live"), true, true, std::nullopt},
        {"done by another", item("done", "Ann", std::nullopt), true, true, WorkerChip::done},
        {"done by you", item("done", "you", std::nullopt), true, true, std::nullopt},
        {"done, no owner", item("done", std::nullopt, std::nullopt), false, true, std::nullopt},
        {"done, empty owner", item("done", "", std::nullopt), false, false, std::nullopt},
        {"asking beats a stale worker", item("working", "you", "stale"), true, false, WorkerChip::asks},
        {"stale worker", item("working", "you", "stale"), false, true, WorkerChip::stale},
        {"live worker", item("working", "you", "live"), false, false, WorkerChip::working},
        {"unknown worker state, busy", item("working", "you", "paused"), false, true, std::nullopt},
        {"unknown worker state, asking", item("working", "you", "paused"), true, true, WorkerChip::asks},
        {"working without a worker, busy", item("working", "you", std::nullopt), false, true, WorkerChip::working},
        {"todo with a stale worker, busy", item("todo", "you", "stale"), false, true, WorkerChip::working},
        {"todo, idle", item("todo", "you", "live"), false, false, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(workerChip(c.item, c.asking, c.busy), c.chip) << c.name;
    EXPECT_EQ(word(WorkerChip::working), "Working");
    EXPECT_EQ(word(WorkerChip::asks), "Asks");
    EXPECT_EQ(word(WorkerChip::stale), "Stale");
    EXPECT_EQ(word(WorkerChip::done), "Done");
}

}  // namespace
}  // namespace velto::kit
