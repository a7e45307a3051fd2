/*
 * Covers what an inbox does with its rows and buttons, and the calls that read it, dismiss a row
 * and press a button. Replies are canned in a recording hub, each call runs to its end on a loop,
 * and the recorded input is compared as JSON text, so the order of its members counts too.
 */
#include "VeltoKit/inbox/InboxCalls.h"

#include <gtest/gtest.h>

#include "Platform/dispatch/MainLoop.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::kit {
namespace {

TEST(InboxCalls, RowsSplitTheirButtonsAndWithoutRecounts) {
    const auto box = velto::test::mustRead<Inbox>(
        R"({"count":7,"rows":[{"key":"a","why":"x","buttons":[{"label":"Open","action":"open"},{"label":"OK","action":"approve"},{"label":"Open too","action":"open"}]},{"key":"b","why":"y"}]})");
    EXPECT_EQ(box.count, 7);
    const InboxRow& row = box.rows[0];
    // Of the three buttons the two with the action "open" are left out, and opening() gives the
    // first of those.
    ASSERT_EQ(row.actions().size(), 1u);
    EXPECT_EQ(row.actions()[0].label, "OK");
    ASSERT_TRUE(row.opening());
    EXPECT_EQ(row.opening()->label, "Open");
    EXPECT_FALSE(box.rows[1].opening());
    EXPECT_EQ(box.without("a").rows.size(), 1u);
    // The new count comes from the rows left, 2 - 1 = 1, not from the hub's 7 less one. Even a key
    // that matches nothing recounts, so "zzz" turns 7 into 2.
    EXPECT_EQ(box.without("a").count, 1);
    EXPECT_EQ(box.without("zzz").count, 2);
    EXPECT_EQ(box.without("A").rows.size(), 2u);
}

// A fresh one for each case keeps the case's call at index 0 of the hub's list.
struct CallRig {
    platform::MainLoop loop;
    test::RecordingHub hub;
};

TEST(InboxCalls, PressSendsTheButtonsInputWithNoteAndClientId) {
    // The input brings its own clientId and note to show who wins: the caller's clientId always
    // replaces it, the note only when one is given. An empty note counts as given; with none,
    // "old" stays. The button's own "Why?" is never sent.
    const InboxButton button{"Ship", "inbox.answer", {{"answer", "yes"}, {"clientId", "hub's"}, {"note", "old"}}, true, "Why?"};
    struct Case {
        std::optional<std::string> note;
        const char* sent;
    };
    const Case cases[] = {
        {"", R"({"answer":"yes","clientId":"c1","note":""})"},
        {std::nullopt, R"({"answer":"yes","clientId":"c1","note":"old"})"},
        {"later", R"({"answer":"yes","clientId":"c1","note":"later"})"},
    };
    for (const Case& c : cases) {
        CallRig rig;
        // Not an object, yet the press succeeds: the shape of this reply does not matter.
        rig.hub.reply("inbox.answer", "[1,2]");
        EXPECT_TRUE(test::runOnLoop(rig.loop, press(rig.hub, button, c.note, "c1")));
        EXPECT_EQ(rig.hub.callsOf("inbox.answer").at(0).input.dump(), c.sent);
    }
    CallRig rig;
    rig.hub.fail("inbox.answer", HubError::failing("down"));
    EXPECT_FALSE(test::runOnLoop(rig.loop, press(rig.hub, button, std::nullopt, "c1")));
}

TEST(InboxCalls, ReadAndDismissReadTheInboxOrFail) {
    CallRig rig;
    rig.hub.reply("inbox.read", R"({"rows":[{"key":"a","why":"x"},{"key":1,"why":"y"}],"count":7})");
    rig.hub.reply("inbox.dismiss", R"({"rows":[]})");
    const auto read = test::runOnLoop(rig.loop, inbox(rig.hub));
    ASSERT_TRUE(read);
    // The row with a number as its key is dropped, while the count of 7 stays as the hub sent it.
    EXPECT_EQ(read->rows.size(), 1u);
    EXPECT_EQ(read->count, 7);
    EXPECT_EQ(rig.hub.callsOf("inbox.read").at(0).input.dump(), "{}");
    const auto after = test::runOnLoop(rig.loop, dismiss(rig.hub, "a", "c9"));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->count, 0);
    EXPECT_EQ(rig.hub.callsOf("inbox.dismiss").at(0).input.dump(), R"({"key":"a","clientId":"c9"})");

    for (const char* bad : {"<html>200</html>", "[]", "\"rows\""}) {
        CallRig r;
        r.hub.reply("inbox.read", bad);
        EXPECT_FALSE(test::runOnLoop(r.loop, inbox(r.hub))) << bad;
    }
}

}  // namespace
}  // namespace velto::kit
