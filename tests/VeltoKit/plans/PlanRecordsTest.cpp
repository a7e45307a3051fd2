/*
 * Checks the plan records themselves, without a hub: reading them from JSON, working out whose
 * turn an item is, applying a change locally, writing a change and counting progress. The reading
 * tests share one pattern, in which a few required fields decide whether a record exists and other
 * fields fall back one by one. The local tests pass in the time, so stamps can be compared
 * exactly. The counting tests build items or counts by hand and check both the numbers and the
 * texts made from them.
 */
#include <cstdint>

#include <gtest/gtest.h>

#include "VeltoKit/plans/PlanChange.h"
#include "VeltoKit/plans/PlanCount.h"
#include "VeltoKit/plans/ProjectPlan.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"

namespace velto::kit {
namespace {

using platform::Date;
using platform::Duration;
using test::mustRead;

// The same moment as 2026-03-01T10:00:00Z, which the JSON below uses, so a parsed date can be
// compared with it.
const Date t0 = Date::fromUnix(1772359200);

TEST(PlanItem, AnIdAndATitleAreEnough) {
    auto item = mustRead<PlanItem>(R"({"id":"i1","title":"Ship"})");
    PlanItem bare;
    bare.id = "i1";
    bare.title = "Ship";
    // Comparing with an item built by hand shows that the fields not sent keep their defaults.
    EXPECT_EQ(item, bare);
    EXPECT_EQ(item.kind.kind(), PlanKind::Case::unknown);
    EXPECT_EQ(item.kind.rawValue(), "");
    EXPECT_EQ(item.state.rawValue(), "");
    // A missing state is worded like a to-do but does not count as open, so the word must not be
    // used to decide whether work remains.
    EXPECT_EQ(item.state.word(), "To do");
    EXPECT_FALSE(item.state.isOpen());
    EXPECT_FALSE(item.attention());
    EXPECT_FALSE(test::read<PlanItem>(R"({"id":"i1"})"));
    EXPECT_FALSE(test::read<PlanItem>(R"({"title":"Ship"})"));
    // A numeric id is not turned into text; the item is refused.
    EXPECT_FALSE(test::read<PlanItem>(R"({"id":3,"title":"Ship"})"));
}

TEST(PlanItem, FieldsFallBackOneByOne) {
    auto item = mustRead<PlanItem>(R"({"id":"i1","title":"Ship","project":"p","part":"a","kind":"Step","state":"review",
        "owner":"you","position":"3","createdAt":"2026-03-01T10:00:00Z","updatedAt":5,"chats":["c1",2],
        "chatLinks":[{"chatId":"c1","role":"helper","report":"Done it"},{"role":"helper"},{"chatId":"c2","role":"Helper"}],
        "blocked":{"reason":"Waiting","waitingOn":["i2"],"waiting":[{"id":"i2","title":"Other","kind":"Task","owner":4},{"id":"i3"}]},
        "worker":{"name":"Cursor","app":"vim","state":"busy","seenAt":"2026-03-01T10:00:00Z"}})");
    EXPECT_EQ(item.kind.kind(), PlanKind::Case::unknown);
    EXPECT_EQ(item.kind.rawValue(), "Step");
    EXPECT_EQ(item.state, PlanState::review());
    // "3" is text, not a number, so the position falls back to 0.
    EXPECT_EQ(item.position, 0);
    EXPECT_EQ(item.createdAt, t0);
    EXPECT_FALSE(item.updatedAt);
    // One bad entry empties the whole chats list. The chat links below differ: there just the row
    // without a chatId is lost, and two of three remain.
    EXPECT_TRUE(item.chats.empty());
    ASSERT_EQ(item.chatLinks.size(), 2u);
    EXPECT_TRUE(item.chatLinks[0].isHelper);
    // The role matches by exact case, so "Helper" makes an ordinary link.
    EXPECT_FALSE(item.chatLinks[1].isHelper);
    ASSERT_TRUE(item.blocked);
    // i3 has no title and is dropped from what the block waits on.
    ASSERT_EQ(item.blocked->waiting.size(), 1u);
    EXPECT_EQ(item.blocked->waiting[0].kind.kind(), WaitingOn::Kind::Case::unknown);
    // An unknown kind keeps its text for showing, and the numeric owner becomes none without
    // losing the row.
    EXPECT_EQ(item.blocked->waiting[0].kind.text(), "Task");
    EXPECT_FALSE(item.blocked->waiting[0].owner);
    ASSERT_TRUE(item.worker);
    // An app that is not known reads as other, whereas the worker's unknown state keeps its raw
    // text.
    EXPECT_EQ(item.worker->app, OutsideApp::other);
    EXPECT_EQ(name(item.worker->app), "Another app");
    EXPECT_EQ(item.worker->state.rawValue(), "busy");
    EXPECT_EQ(item.attention(), AttentionReason::review);
    // A block or worker that can't be read is none; the item stays.
    auto odd = mustRead<PlanItem>(R"({"id":"i","title":"t","kind":7,"blocked":{"since":"x"},"worker":{"app":"codex"}})");
    EXPECT_EQ(odd.kind.rawValue(), "");
    EXPECT_FALSE(odd.blocked);
    EXPECT_FALSE(odd.worker);
}

TEST(PlanItem, WhoseTurn) {
    struct Case {
        PlanKind kind;
        PlanState state;
        std::optional<std::string> owner;
        std::optional<AttentionReason> attention;
    };
    // An item waits for the user when its owner is exactly "you", its state is open and it is a
    // step or problem. In review, the reason is review, otherwise yours. "You" with a capital, an
    // idea still to do, a finished step and an unknown state each give nothing.
    std::vector<Case> cases{
        {PlanKind::step(), PlanState::review(), "you", AttentionReason::review},
        {PlanKind::step(), PlanState::review(), "You", std::nullopt},
        {PlanKind::problem(), PlanState::todo(), "you", AttentionReason::yours},
        {PlanKind::step(), PlanState::working(), "you", AttentionReason::yours},
        {PlanKind::idea(), PlanState::todo(), "you", std::nullopt},
        {PlanKind::step(), PlanState::done(), "you", std::nullopt},
        {PlanKind::step(), PlanState::fromRaw("paused"), "you", std::nullopt},
        {PlanKind::step(), PlanState::todo(), std::nullopt, std::nullopt},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        PlanItem item;
        item.kind = cases[i].kind;
        item.state = cases[i].state;
        item.owner = cases[i].owner;
        EXPECT_EQ(item.attention(), cases[i].attention) << i;
    }
}

PlanChatLink report(std::string chat, std::optional<Date> at, std::string text = "report") {
    // The second value marks the link as a helper's, which is what makes it a candidate for
    // helperReports().
    return PlanChatLink{std::move(chat), true, std::move(text), at, std::nullopt};
}

TEST(PlanItem, HelperReportsAndTheNoteWithoutThem) {
    PlanItem item;
    // The links cover each reason to leave one out or move it: an empty text, a link that is not a
    // helper's, a missing date, an earlier date and two equal dates.
    item.chatLinks = {report("late", t0), report("empty", t0, ""), PlanChatLink{"plain", false, "x", std::nullopt, {}},
                      report("undated", std::nullopt), report("early", t0 - Duration(60)), report("late2", t0)};
    std::vector<std::string> order;
    for (const auto& l : item.helperReports()) order.push_back(l.chatId);
    // The undated report comes first, then the others from oldest to newest. late and late2 have
    // the same time and keep their order in the list.
    EXPECT_EQ(order, (std::vector<std::string>{"undated", "early", "late", "late2"}));

    // The item has helper links, so the paragraph that starts as a helper report is taken out of
    // the note. The line break at the end goes as well.
    item.note = "First\n\nHelper report (chat c1): fixed\n\nLast\n";
    EXPECT_EQ(item.noteWithoutReports(), "First\n\nLast");
    item.note = "Helper report (chat c1): a\n\nHelper report (chat c2): b";
    // When nothing but reports was in the note, the result is no note rather than an empty one.
    EXPECT_EQ(item.noteWithoutReports(), std::nullopt);
    item.note = std::nullopt;
    EXPECT_EQ(item.noteWithoutReports(), std::nullopt);
    // Without helper reports on the item, the note is the sole place the text exists, so it comes
    // back untouched, with its trailing line breaks.
    PlanItem noReports;
    noReports.note = "First\n\nHelper report (chat c1): fixed\n\n";
    EXPECT_EQ(noReports.noteWithoutReports(), noReports.note);
}

TEST(PlanItem, TheLocalPictureOfAChange) {
    PlanItem item;
    item.id = "i";
    item.state = PlanState::working();
    item.owner = "bot";
    // The older stamps lie before t0, so a kept stamp can be told from one newly set.
    item.doneAt = t0 - Duration(100);
    item.archivedAt = t0 - Duration(50);
    item.blocked = Blocked{"Waiting", {}, std::nullopt, {}};
    item.liveLine = "Typing";
    item.worker = PlanWorker{"Codex", OutsideApp::codex, std::nullopt, WorkerState::fromRaw("live"), std::nullopt, std::nullopt};

    // The arguments are kind, state, owner and time, where nullopt means no change. Finishing
    // keeps the earlier doneAt and archivedAt, but clears the block, live line and worker, since
    // no one is working on the step any more.
    auto done = item.with(std::nullopt, PlanState::done(), std::nullopt, t0);
    EXPECT_EQ(done.doneAt, item.doneAt);
    EXPECT_EQ(done.archivedAt, item.archivedAt);
    EXPECT_FALSE(done.blocked);
    EXPECT_FALSE(done.liveLine);
    EXPECT_FALSE(done.worker);
    EXPECT_EQ(done.updatedBy, "You");
    EXPECT_EQ(done.updatedAt, t0);

    PlanItem fresh;
    // An item with no doneAt gets the time of the change.
    EXPECT_EQ(fresh.with(std::nullopt, PlanState::done(), std::nullopt, t0).doneAt, t0);

    // Going back to an open state removes both stamps, or the item would look finished and
    // archived while open. The block stays, as it may still hold.
    auto reopened = item.with(std::nullopt, PlanState::todo(), std::nullopt, t0);
    EXPECT_FALSE(reopened.archivedAt);
    EXPECT_FALSE(reopened.doneAt);
    EXPECT_TRUE(reopened.blocked);

    // Changing just the kind leaves the worker and owner alone.
    auto kept = item.with(PlanKind::problem(), std::nullopt, std::nullopt, t0);
    EXPECT_EQ(kept.kind, PlanKind::problem());
    EXPECT_TRUE(kept.worker);
    EXPECT_EQ(kept.owner, "bot");
    // A new owner ends the present worker's part, even though the state did not change.
    auto handedOver = item.with(std::nullopt, std::nullopt, std::optional<std::string>("you"), t0);
    EXPECT_FALSE(handedOver.worker);
    // The inner optional is empty but the outer one is set, which clears the owner. A bare nullopt
    // would leave "bot" in place.
    auto cleared = item.with(std::nullopt, std::nullopt, std::optional<std::string>(), t0);
    EXPECT_FALSE(cleared.owner);
    EXPECT_FALSE(item.with(std::nullopt, PlanState::dropped(), std::nullopt, t0).blocked);
}

TEST(ProjectPlan, ReadsRowsLenientlyAndPutsItemsInPlace) {
    auto plan = mustRead<ProjectPlan>(R"({"project":"p","parts":[{"id":"a","name":"A"},{"id":"b"}],
        "items":[{"id":"1","title":"One"},{"id":"2"},{"id":"3","title":"Three"}],"archivedCount":"2"})");
    // Part b has no name and item 2 has no title, so both rows go while the plan still reads.
    EXPECT_EQ(plan.parts, (std::vector<ProjectPart>{{"a", "A"}}));
    ASSERT_EQ(plan.items.size(), 2u);
    EXPECT_EQ(plan.archivedCount, 0);
    EXPECT_FALSE(plan.earlierText());
    plan.archivedCount = 1;
    EXPECT_EQ(plan.earlierText(), "1 finished earlier");
    // A negative count gives no text, just like zero.
    plan.archivedCount = -2;
    EXPECT_FALSE(plan.earlierText());
    EXPECT_TRUE(mustRead<ProjectPlan>("{}").isEmpty());
    EXPECT_FALSE(test::read<ProjectPlan>("[]"));

    PlanItem again;
    again.id = "1";
    again.title = "One again";
    // The plan now holds the ids 1, 3 and 1. put() replaces the first match and stops, so the
    // duplicate at index 2 keeps its old title.
    plan.items.push_back(plan.items[0]);
    plan.put(again);
    EXPECT_EQ(plan.items[0].title, "One again");
    EXPECT_EQ(plan.items[2].title, "One");
    PlanItem added;
    added.id = "9";
    // No item has the id 9, so put() appends it at the end.
    plan.put(added);
    EXPECT_EQ(plan.items.back().id, "9");
}

TEST(DoneStep, NamesFallBackToIds) {
    auto step = mustRead<DoneStep>(R"({"id":"s","title":"T","project":"p","part":"a"})");
    EXPECT_EQ(step.projectName, "p");
    EXPECT_EQ(step.partName, "a");
    auto named = mustRead<DoneStep>(R"({"id":"s","title":"T","projectName":"Site","partName":"Front"})");
    // The fallback goes one way: a name does not fill in a missing id. The project is then empty
    // text, while the part is absent.
    EXPECT_EQ(named.project, "");
    EXPECT_EQ(named.projectName, "Site");
    EXPECT_FALSE(named.part);
    EXPECT_EQ(named.partName, "Front");
    EXPECT_FALSE(test::read<DoneStep>(R"({"id":"s"})"));
}

TEST(PlanChange, WritesOnlyWhatChangesAndNullForWhatIsCleared) {
    struct Case {
        const char* name;
        PlanChange change;
        std::string written;
    };
    // Builds a change from a setter, so that a table row names only the fields it touches. Whether
    // a field is set decides if it is written, not its value: position 0 and an empty owner are
    // both sent.
    auto with = [](auto set) {
        PlanChange c;
        set(c);
        return c;
    };
    std::vector<Case> cases{
        {"nothing", PlanChange{}, "{}"},
        {"part cleared", with([](PlanChange& c) { c.part = std::optional<std::string>(); }), R"({"part":null})"},
        {"owner empty", with([](PlanChange& c) { c.owner = std::optional<std::string>(""); }), R"({"owner":""})"},
        {"position 0", with([](PlanChange& c) { c.position = 0; }), R"({"position":0})"},
        {"unknown state", with([](PlanChange& c) { c.state = PlanState::fromRaw("paused"); }), R"({"state":"paused"})"},
        {"block lifted", with([](PlanChange& c) { c.blocked = std::optional<BlockedChange>(); }), R"({"blocked":null})"},
        {"block set", with([](PlanChange& c) { c.blocked = std::optional<BlockedChange>(BlockedChange{"Why", std::nullopt}); }),
         R"({"blocked":{"reason":"Why"}})"},
        {"all, in key order", with([](PlanChange& c) {
             // The fields are set in the reverse of the expected key order, so the order must come
             // from write() and not from the assignments. The empty waitingOn list is written as
             // [], whereas an absent one leaves no key.
             c.blocked = std::optional<BlockedChange>(BlockedChange{"Why", std::vector<std::string>{}});
             c.position = 2;
             c.owner = std::optional<std::string>("you");
             c.state = PlanState::done();
             c.note = std::optional<std::string>();
             c.title = "T";
             c.kind = PlanKind::idea();
             c.part = std::optional<std::string>("a");
         }),
         R"({"part":"a","kind":"idea","title":"T","note":null,"state":"done","owner":"you","position":2,"blocked":{"reason":"Why","waitingOn":[]}})"},
    };
    for (const auto& c : cases) {
        // write() adds its keys to an object it is given, so the test has to start with an empty
        // one.
        platform::json::Ordered out = platform::json::Ordered::object();
        c.change.write(out);
        EXPECT_EQ(out.dump(), c.written) << c.name;
    }
    // Leaving the note alone and clearing it are different changes, and equality has to keep them
    // apart.
    PlanChange absent, cleared;
    cleared.note = std::optional<std::string>();
    EXPECT_NE(absent, cleared);
}

PlanItem item(PlanKind kind, PlanState state) {
    PlanItem i;
    i.kind = std::move(kind);
    i.state = std::move(state);
    return i;
}

TEST(PlanCount, CountsByKindAndState) {
    EXPECT_EQ(PlanCount::of({}), (PlanCount{0, 0, 0, 0}));
    // Of the four steps, the dropped one leaves the total, which makes 1 done of 3. The step with
    // an unknown state still counts in the total. Finished ideas and dropped problems are left
    // out, so one of each remains, and the item of unknown kind counts nowhere.
    auto count = PlanCount::of({item(PlanKind::step(), PlanState::done()), item(PlanKind::step(), PlanState::dropped()),
                                item(PlanKind::step(), PlanState::review()), item(PlanKind::step(), PlanState::fromRaw("x")),
                                item(PlanKind::idea(), PlanState::review()), item(PlanKind::idea(), PlanState::done()),
                                item(PlanKind::problem(), PlanState::dropped()), item(PlanKind::problem(), PlanState::todo()),
                                item(PlanKind::fromRaw("task"), PlanState::done())});
    EXPECT_EQ(count, (PlanCount{1, 3, 1, 1}));
    struct Case {
        PlanCount count;
        double fraction;
        std::string percent;
        std::string progress;
    };
    // The percentage is rounded down, so 2 of 3 is 66%, and it is capped, so 5 of 3 is 100%. A
    // total of zero gives 0 rather than a division by zero. In the last row the fraction rounds to
    // 1 as a double, yet the text must stay at 99% because one step is left, and 100 times the
    // count would not fit in 64 bits.
    std::vector<Case> cases{
        {{0, 0, 0, 0}, 0, "0%", "0 of 0 done"},
        {{1, 3, 0, 0}, 1.0 / 3, "33%", "1 of 3 done"},
        {{2, 3, 0, 0}, 2.0 / 3, "66%", "2 of 3 done"},
        {{5, 3, 0, 0}, 1, "100%", "5 of 3 done"},
        // whole numbers: the fraction times 100 in floating point lands just under these
        {{29, 100, 0, 0}, 0.29, "29%", "29 of 100 done"},
        {{57, 100, 0, 0}, 0.57, "57%", "57 of 100 done"},
        {{29, 50, 0, 0}, 0.58, "58%", "29 of 50 done"},
        {{99, 100, 0, 0}, 0.99, "99%", "99 of 100 done"},
        {{INT64_MAX - 1, INT64_MAX, 0, 0}, 1, "99%", std::to_string(INT64_MAX - 1) + " of " + std::to_string(INT64_MAX) + " done"},
    };
    for (const auto& c : cases) {
        // This comparison allows for the last few bits of a double, which thirds need.
        EXPECT_DOUBLE_EQ(c.count.fraction(), c.fraction) << c.progress;
        EXPECT_EQ(c.count.percentText(), c.percent) << c.progress;
        EXPECT_EQ(c.count.progressText(), c.progress);
    }
    EXPECT_EQ((PlanCount{7, 12, 0, 0}).shortText(), "7 of 12");
}

TEST(ProjectProgress, CountsSitFlatBesideTheOtherKeys) {
    // The counts stand beside the project's other keys and fall back singly: "4" is text, so done
    // is 0 while the total of 5 is kept. The part without an id is dropped even though it has a
    // name.
    auto p = mustRead<ProjectProgress>(R"({"project":"p","done":"4","total":5,"ideas":1,
        "parts":[{"id":"a","done":1,"total":2},{"name":"no id"},{"id":"b","name":"Back"}],"next":"Ship","blocked":2})");
    EXPECT_EQ(p.count, (PlanCount{0, 5, 1, 0}));
    ASSERT_EQ(p.parts.size(), 2u);
    // A part without a name shows its id instead.
    EXPECT_EQ(p.parts[0], (PartProgress{"a", "a", {1, 2, 0, 0}}));
    EXPECT_EQ(p.parts[1].name, "Back");
    EXPECT_EQ(p.next, "Ship");
    EXPECT_EQ(p.blocked, 2);
    EXPECT_EQ(p.archived, 0);
    EXPECT_FALSE(p.blockedReason);
    // The project is required; counts alone do not make a record.
    EXPECT_FALSE(test::read<ProjectProgress>(R"({"done":1})"));
}

}  // namespace
}  // namespace velto::kit
