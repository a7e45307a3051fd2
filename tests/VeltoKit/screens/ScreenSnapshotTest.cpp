/*
 * Checks the path from screen content to a saved snapshot: text is cleaned, rows and notes are
 * gathered, and the whole is turned into JSON and read back. The second half checks how the state
 * of a hub reader becomes a screen state with error lines. There a rig hands the reader prepared
 * answers, one for each fetch, and runs each refresh to its end on the loop. The last test shows
 * that building a screen state under tracking notices a changed value but not an equal one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Platform/dispatch/ChangeTracking.h"
#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/foundation/Json.h"
#include "VeltoKit/screens/ScreenReadState.h"
#include "VeltoKit/screens/ScreenSnapshot.h"
#include "VeltoKit/screens/ScreenText.h"
#include "tests/support/RunOnLoop.h"

namespace velto::kit {
namespace {

ScreenSnapshot bare() {
    return ScreenSnapshot{"mac", "2026-03-04T05:06:07.089Z", "tasks", std::nullopt, std::nullopt, "Tasks",
                          ScreenState::ready, {}, {}, {}, {}, std::nullopt, std::nullopt, std::nullopt};
}

// An amount becomes a dollar sign and an ellipsis, along with a sign or space around the dollar,
// while a dollar with no digit after it stays. Newlines become spaces before the ends are trimmed,
// but a carriage return is kept.
TEST(ScreenTextTest, CleansToOneShortLine) {
    const std::pair<std::string, std::string> cases[] = {
        {"  $1,234.56 Rent\n", "$\u2026 Rent"},
        {"paid -$ 40 today", "paid $\u2026 today"},
        {"costs +$5", "costs $\u2026"},
        {"a $ sign alone $x", "a $ sign alone $x"},
        {"two\nlines", "two lines"},
        {"\t keep\r\n", "keep\r"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(ScreenText::clean(in, 80), out) << in;

    std::string eighty(80, 'x'), eightyOne(81, 'x');
    EXPECT_EQ(ScreenText::clean(eighty, 80), eighty);
    // The ellipsis counts towards the limit: 81 characters become 79 and the mark, 80 in all, so a
    // limit of 1 leaves the mark alone.
    EXPECT_EQ(ScreenText::clean(eightyOne, 80), std::string(79, 'x') + "\u2026");
    // Characters as seen, not bytes: 81 flags of two code points each, and accented letters.
    std::string flags;
    // Counting code points would see 162 here and cut too early, perhaps through the middle of a
    // flag.
    for (int i = 0; i < 81; ++i) flags += "\U0001F1E9\U0001F1EA";
    std::string cutFlags;
    for (int i = 0; i < 79; ++i) cutFlags += "\U0001F1E9\U0001F1EA";
    EXPECT_EQ(ScreenText::clean(flags, 80), cutFlags + "\u2026");
    std::string accents;
    for (int i = 0; i < 80; ++i) accents += "e\u0301";
    EXPECT_EQ(ScreenText::clean(accents, 80), accents);
    EXPECT_EQ(ScreenText::clean("abc", 1), "\u2026");

    EXPECT_EQ(ScreenText::rows({"", "   ", "two\nwords"}), std::vector<std::string>{"two words"});
    // Error lines have a longer limit than rows: 170 letters become 159 and the ellipsis, 160 in
    // all.
    EXPECT_EQ(ScreenText::errors({std::string(170, 'e')}).front(), std::string(159, 'e') + "\u2026");
}

TEST(ScreenSnapshotTest, ListAndNote) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (int i = 1; i <= 40; ++i) rows.emplace_back("id" + std::to_string(i), i == 3 ? "   " : "row " + std::to_string(i));
    auto s = bare();
    s.visible = {"old"};
    // Row 3 is blank and is dropped together with its id, so the two lists stay in step. The cap
    // of 30 applies after that, which is why the last id is id31 and not id30. Earlier rows are
    // replaced.
    s.list(rows);
    ASSERT_EQ(s.visible.size(), 30u);
    ASSERT_EQ(s.ids.size(), 30u);
    EXPECT_EQ(s.ids[1], "id2");
    EXPECT_EQ(s.ids[2], "id4");
    EXPECT_EQ(s.visible[2], "row 4");
    EXPECT_EQ(s.ids.back(), "id31");

    s.note("tab", "board");
    EXPECT_EQ(s.view, "tab:board");
    s.note("q", "x y");
    EXPECT_EQ(s.view, "tab:board \u00B7 q:x y");
    auto e = bare();
    // An empty view is not an absent one, so the note is joined to it with the separator in front.
    e.view = "";
    e.note("a", "b");
    EXPECT_EQ(e.view, " \u00B7 a:b");
}

// Keys come out sorted, so equal snapshots give equal bytes. An unset item, link or view is
// written as null, while an unset project or window is left out altogether. The count of
// 9000000000 needs more than 32 bits.
TEST(ScreenSnapshotTest, FileBytesAndReading) {
    auto s = bare();
    EXPECT_EQ(s.fileText(),
              R"({"app":"mac","at":"2026-03-04T05:06:07.089Z","counts":{},"errors":[],"ids":[],"item":null,)"
              R"("lastLink":null,"page":"tasks","state":"ready","title":"Tasks","view":null,"visible":[]})");
    s.project = "a/b";
    s.window = -3;
    s.counts = {{"z", 1}, {"a", 9000000000}};
    s.lastLink = ScreenLastLink{"velto://chat/x", false, "unknown bot 'gpt'", "2026-03-04T05:06:07.000Z"};
    const std::string text = s.fileText();
    EXPECT_NE(text.find(R"("counts":{"a":9000000000,"z":1})"), std::string::npos);
    EXPECT_NE(text.find(R"("lastLink":{"at":"2026-03-04T05:06:07.000Z","ok":false,"url":"velto://chat/x","why":"unknown bot 'gpt'"})"),
              std::string::npos);
    EXPECT_NE(text.find(R"("project":"a/b")"), std::string::npos);
    EXPECT_NE(text.find(R"("window":-3})"), std::string::npos);
    auto back = ScreenSnapshot::decode(text);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(*back, s);

    EXPECT_FALSE(ScreenSnapshot::decode(R"({"app":"mac"})"));
    std::string badState = bare().fileText();
    // The 7 covers the word and both its quotes. An unknown state fails the whole decode instead
    // of falling back to a default.
    badState.replace(badState.find("\"ready\""), 7, "\"busy\"");
    EXPECT_FALSE(ScreenSnapshot::decode(badState));
    EXPECT_FALSE(screenStateFromRaw("Ready"));
}

struct ReaderRig {
    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date{800000000}};
    HubSignals signals;
    std::vector<platform::Result<std::vector<int>, HubFailure>> answers;

    std::shared_ptr<HubReader<std::vector<int>>> reader(std::optional<std::vector<int>> first) {
        return HubReader<std::vector<int>>::make(
            HubReaderContext{loop, clock, ReadingPace::shared(), signals}, platform::Duration(60), std::move(first),
            [this]() -> asio::awaitable<platform::Result<std::vector<int>, HubFailure>> {
                auto next = answers.front();
                answers.erase(answers.begin());
                co_return next;
            });
    }
    template <class R>
    void refresh(R& reader) {
        // The reader is passed by value, so the coroutine's frame holds its own reference for as
        // long as it runs.
        test::runOnLoop(loop, [](R r) -> asio::awaitable<bool> {
            co_await r->refresh();
            co_return true;
        }(reader));
    }
};

TEST(ScreenReadStateTest, MapsEveryReadState) {
    ReaderRig rig;
    auto isEmpty = [](const std::vector<int>& v) { return v.empty(); };

    auto none = rig.reader(std::nullopt);
    auto loading = screenState(*none, isEmpty);
    EXPECT_EQ(loading.state, ScreenState::loading);
    EXPECT_TRUE(loading.errors.empty());

    rig.answers = {HubFailure(HubError::server("no"))};
    rig.refresh(none);
    auto failed = screenState(*none, isEmpty);
    EXPECT_EQ(failed.state, ScreenState::error);
    EXPECT_EQ(failed.errors, std::vector<std::string>{"Couldn't load this"});

    // With no value yet, a server failure shows as an error, but an unreachable hub may pass, so
    // the screen goes back to loading and still carries an error line.
    rig.answers = {HubFailure(HubError::unreachable())};
    rig.refresh(none);
    auto passing = screenState(*none, isEmpty);
    EXPECT_EQ(passing.state, ScreenState::loading);
    ASSERT_EQ(passing.errors.size(), 1u);

    auto empty = rig.reader(std::vector<int>{});
    EXPECT_EQ(screenState(*empty, isEmpty).state, ScreenState::empty);
    // A failed refresh keeps the old value. The state goes on describing that value, here an empty
    // list, and the failure shows only in the errors.
    rig.answers = {HubFailure(HubError::server("no"))};
    rig.refresh(empty);
    auto stale = screenState(*empty, isEmpty);
    EXPECT_EQ(stale.state, ScreenState::empty);
    EXPECT_EQ(stale.errors, std::vector<std::string>{"Couldn't load this"});

    rig.answers = {std::vector<int>{1}};
    rig.refresh(empty);
    auto ready = screenState(*empty, isEmpty);
    EXPECT_EQ(ready.state, ScreenState::ready);
    EXPECT_TRUE(ready.errors.empty());

    // isEmpty is asked only about a value that is there.
    rig.answers = {std::vector<int>{}};
    auto later = rig.reader(std::nullopt);
    rig.refresh(later);
    bool asked = false;
    // The assignment is also the return value, so the lambda records the call and answers that the
    // list is empty.
    auto withValue = screenState(*later, [&](const std::vector<int>&) { return asked = true; });
    EXPECT_TRUE(asked);
    EXPECT_EQ(withValue.state, ScreenState::empty);
}

TEST(ScreenReadStateTest, ABuildFollowsWhatItReadOfTheReader) {
    ReaderRig rig;
    auto reader = rig.reader(std::vector<int>{1});
    int calls = 0;
    auto tracking = platform::Tracking::run([&] { (void)screenState(*reader, [](const auto& v) { return v.empty(); }); },
                                            [&] { ++calls; });
    rig.answers = {std::vector<int>{1}};  // the same value: nothing changes
    rig.refresh(reader);
    EXPECT_EQ(calls, 0);
    // This changes the held value directly, with no fetch, and the tracker hears of it at once.
    reader->adjust([](std::vector<int>& v) { v.clear(); });
    EXPECT_EQ(calls, 1);
    reader->adjust([](std::vector<int>& v) { v.push_back(2); });
    EXPECT_EQ(calls, 1);  // once per tracking
}

}  // namespace
}  // namespace velto::kit
