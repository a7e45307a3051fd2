/*
 * Checks how the raw record of an auto-allowed popup becomes text for a list, how neighbouring
 * records fold into lines, how an automatic row pick is tracked, and how a message preview is
 * fetched. Records are cleaned first, and folding depends on that result, because a record whose
 * words clean to nothing counts as unreadable. The preview test queues a canned reply on a fake
 * hub before it runs the read on a loop, and then looks at the input the hub recorded.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/dispatch/MainLoop.h"
#include "Platform/foundation/Json.h"
#include "VeltoKit/approvals/ApprovalLine.h"
#include "tests/fakes/RecordingHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::kit {
namespace {

using status::AutoAllowEntry;

AutoAllowEntry entry(std::string sentence, std::string from = "", std::string button = "Allow", double at = 0) {
    return AutoAllowEntry{platform::Date{at}, std::move(sentence), std::move(from), std::move(button)};
}

// The prefix "Allowed:" comes off before the rest is judged, so "Allowed: ?" ends up as no words,
// just like "?". The prefix match is case-sensitive, while "unknown" is recognised in any case.
TEST(ApprovalLine, WordsAreCleaned) {
    struct Case {
        const char* sentence;
        std::optional<std::string> words;
    };
    const Case cases[] = {
        {"Allowed: Terminal wants to control Finder", "Terminal wants to control Finder"},
        {"  Allowed:\n", std::nullopt},
        {" UnKnown ", std::nullopt},
        {"?", std::nullopt},
        {"", std::nullopt},
        {"allowed: keep the case", "allowed: keep the case"},
        {"Allowed: ?", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(popupWords(entry(c.sentence)), c.words) << c.sentence;

    // The app is the last path part without ".app". Nothing left, as in "/Applications/.app",
    // gives no app, and an upper-case ".APP" stays because the suffix match is case-sensitive.
    const std::pair<const char*, std::optional<std::string>> apps[] = {
        {"/Applications/Visual Studio Code.app", "Visual Studio Code"},
        {"Terminal", "Terminal"},
        {"unknown", std::nullopt},
        {"/Applications/.app", std::nullopt},
        {" /System/Finder.APP ", "Finder.APP"},
    };
    for (const auto& [from, app] : apps) EXPECT_EQ(askingApp(entry("x", from)), app) << from;
}

TEST(ApprovalLine, FoldingKeepsReadableEntriesAloneAndRunsOfUnreadableTogether) {
    auto a = entry("Allowed: A", "/Apps/Mail.app", "Allow", 1);
    auto b = entry("unknown", "/Apps/Mail.app", "OK", 2);
    auto c = entry("?", "Notes", " allow ", 3);
    auto d = entry("D", "Mail", "Allow Once", 4);
    auto e = entry("", "", "?", 5);
    // b and c join although their apps and buttons differ, since being unreadable neighbours is
    // enough. The readable d breaks the run, so e starts a line of its own: five entries give four
    // lines.
    auto lines = ApprovalLine::folding({a, b, c, d, e});
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].entries, std::vector<AutoAllowEntry>{a});
    EXPECT_EQ(lines[1].entries, (std::vector<AutoAllowEntry>{b, c}));
    EXPECT_EQ(lines[2].entries, std::vector<AutoAllowEntry>{d});
    EXPECT_EQ(lines[3].entries, std::vector<AutoAllowEntry>{e});

    EXPECT_EQ(lines[0].title(), "A");
    EXPECT_EQ(lines[1].title(), "2 permission popups (their words couldn't be read)");
    EXPECT_EQ(lines[3].title(), "A permission popup (its words couldn't be read)");
    EXPECT_EQ(ApprovalLine{}.title(), "0 permission popups (their words couldn't be read)");
    EXPECT_TRUE(ApprovalLine{}.unreadable());
    EXPECT_FALSE(ApprovalLine{}.at());
    EXPECT_FALSE(lines[0].unreadable());
    EXPECT_TRUE(lines[1].unreadable());
    // The line takes the time of b, 2, and not the later 3 of c.
    EXPECT_EQ(lines[1].at(), platform::Date{2});

    EXPECT_EQ(lines[1].apps(), "Mail, Notes");
    // Repeated apps are named once: three entries from Mail still give "Mail".
    EXPECT_EQ((ApprovalLine{{a, b, b}}.apps()), "Mail");
    EXPECT_EQ(lines[3].apps(), std::nullopt);
    // A plain "Allow" is dropped whatever its case or padding, so " allow " from c disappears and
    // "OK" stays. "Allow Once" is a different answer and is kept.
    EXPECT_EQ(lines[1].buttons(), std::vector<std::string>{"OK"});
    EXPECT_EQ(lines[2].buttons(), std::vector<std::string>{"Allow Once"});
    EXPECT_TRUE(lines[3].buttons().empty());
    EXPECT_TRUE(ApprovalLine::folding({}).empty());
    EXPECT_EQ(ApprovalLine::folding({b}).size(), 1u);
}

TEST(ApprovalLine, AutoPickLetsGoOnceOfItsOwnPick) {
    AutoPick pick;
    pick.made("row-1");
    pick.selectionChanged(std::string("row-1"));
    EXPECT_EQ(pick.key, "row-1");
    EXPECT_FALSE(pick.shouldLetGo(std::string("row-1"), true));
    EXPECT_FALSE(pick.shouldLetGo(std::nullopt, false));
    EXPECT_FALSE(pick.shouldLetGo(std::string("row-2"), false));
    // The refusals above leave the key in place, so this call can still succeed. Success uses the
    // key up, which is why the same call fails on the next line.
    EXPECT_TRUE(pick.shouldLetGo(std::string("row-1"), false));
    EXPECT_FALSE(pick.shouldLetGo(std::string("row-1"), false));
    pick.made("row-1");
    // Moving the selection to another row forgets the pick, while the earlier change to the picked
    // row itself kept it.
    pick.selectionChanged(std::string("row-2"));
    EXPECT_EQ(pick.key, std::nullopt);
    AutoPick none;
    none.selectionChanged(std::nullopt);
    EXPECT_EQ(none.key, std::nullopt);
}

TEST(ApprovalLine, ThePreviewReadsOrGivesNone) {
    platform::MainLoop loop;
    velto::test::RecordingHub hub;
    hub.reply("approval.preview",
              R"({"send":{"text":"Hi","recipients":["a@b.c"],"documents":[{"label":"Plan","url":"/f/1"}],"unavailableFiles":1}})");
    auto read = test::runOnLoop(loop, ApprovalSendPreview::read("A", hub));
    // Two levels are checked: the outer one says the call and decoding worked, the inner one says
    // there is a preview. Both must hold before the double dereference below.
    ASSERT_TRUE(read && *read);
    EXPECT_EQ((*read)->recipients, std::vector<std::string>{"a@b.c"});
    EXPECT_EQ((*read)->documents.front().label, "Plan");
    EXPECT_EQ((*read)->unavailableFiles, 1);
    EXPECT_EQ(hub.calls.back().input.dump(), R"({"approvalId":"A"})");

    // A reply without "send" is a success with no preview, unlike the malformed replies below,
    // which make the read itself fail.
    hub.reply("approval.preview", "{}");
    auto none = test::runOnLoop(loop, ApprovalSendPreview::read("A", hub));
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
    for (const char* bad : {R"({"send":{"text":"Hi","recipients":[],"documents":[]}})", "<html>ok</html>"}) {
        hub.reply("approval.preview", bad);
        EXPECT_FALSE(test::runOnLoop(loop, ApprovalSendPreview::read("A", hub))) << bad;
    }
}

}  // namespace
}  // namespace velto::kit
