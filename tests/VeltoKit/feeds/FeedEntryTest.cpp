#include <gtest/gtest.h>

#include "VeltoKit/feeds/FeedEntry.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"

namespace velto::kit {
namespace {

using velto::test::mustRead;

// What a list of entries, buttons or options keeps: each fixture's survivors, in order.
TEST(FeedEntryRead, BadEntriesButtonsAndOptionsAreDroppedTheRestKeptInOrder) {
    struct Case {
        const char* name;
        const char* json;  // one entry holding lists
        std::vector<std::string> kept;
    };
    auto keysOfItems = [](const FeedEntry& e) {
        std::vector<std::string> out;
        for (const auto& i : e.items) out.push_back(i.key);
        return out;
    };
    auto labels = [](const FeedEntry& e) {
        std::vector<std::string> out;
        for (const auto& b : e.buttons) out.push_back(b.label);
        return out;
    };
    auto optionIds = [](const FeedEntry& e) {
        std::vector<std::string> out;
        if (e.guide)
            for (const auto& o : e.guide->options) out.push_back(o.id);
        return out;
    };
    auto urls = [](const FeedEntry& e) {
        std::vector<std::string> out;
        for (const auto& d : e.documents) out.push_back(d.url);
        return out;
    };
    const std::vector<std::pair<Case, std::function<std::vector<std::string>(const FeedEntry&)>>> cases{
        {{"items", R"({"key":"g","why":"w","items":[{"key":"1","why":"a"},{"key":"2"},{"key":3,"why":"b"},
            {"key":"4","why":"c","items":[{"why":"x"}]}, "five", {"key":"6","why":"d"}]})",
          {"1", "4", "6"}}, keysOfItems},
        {{"buttons", R"({"key":"k","why":"w","buttons":[{"label":"A","action":"x"},{"action":"y"},
            {"label":"C","action":"z"},{"label":"D","action":4},null]})",
          {"A", "C"}}, labels},
        {{"options", R"({"key":"k","why":"w","guide":{"title":"t","options":[{"id":"o1","label":"One"},
            {"id":"o2"},{"label":"Three"},{"label":5},{"label":"Four","id":9}]}})",
          {"o1", "Three", "Four"}}, optionIds},
        {{"documents", R"({"key":"k","why":"w","documents":[{"label":"a","url":"/u1"},{"url":"/u2"},
            {"label":"c","url":"/u3"},{"label":"d"}]})",
          {"/u1", "/u3"}}, urls},
        {{"buttons not a list", R"({"key":"k","why":"w","buttons":{"label":"A","action":"x"}})", {}}, labels},
    };
    for (const auto& [c, pick] : cases) {
        auto e = mustRead<FeedEntry>(c.json);
        EXPECT_EQ(pick(e), c.kept) << c.name;
    }
}

TEST(FeedEntryRead, OnlyKeyAndWhyGivesEveryDefault) {
    auto e = mustRead<FeedEntry>(R"({"key":"k","why":"Because"})");
    FeedEntry expected;
    expected.key = "k";
    expected.why = "Because";
    expected.setPlain(std::nullopt);
    EXPECT_EQ(e, expected);
    EXPECT_EQ(e.plain, "Because");
    EXPECT_FALSE(e.hubPlain);
    EXPECT_EQ(e.from, FeedFrom{});

    for (const char* bad : {R"({"key":"k"})", R"({"key":1,"why":"w"})", R"({"why":"w"})", "[]", R"("k")"})
        EXPECT_FALSE(velto::test::read<FeedEntry>(bad)) << bad;
}

TEST(FeedEntryRead, EachKeyFallsBackOnItsOwn) {
    struct Case {
        const char* json;  // keys added to {"key":"k","why":"w"}
        std::function<bool(const FeedEntry&)> holds;
    };
    const std::vector<Case> cases{
        {R"("kind":"blocked")", [](auto& e) { return e.kind == FeedKind::blocked && e.row().kind == InboxKind::other; }},
        {R"("kind":"Question")", [](auto& e) { return e.kind == FeedKind::other; }},
        {R"("kind":3)", [](auto& e) { return e.kind == FeedKind::other; }},
        {R"("plain":"")", [](auto& e) { return e.plain == "w" && !e.hubPlain; }},
        {R"("plain":5)", [](auto& e) { return e.plain == "w" && !e.hubPlain; }},
        {R"("plain":"In short")", [](auto& e) { return e.plain == "In short" && e.hubPlain; }},
        {R"("because":"")", [](auto& e) { return !e.because; }},
        {R"("because":" ")", [](auto& e) { return e.because == " "; }},
        {R"("sender":"  \n")", [](auto& e) { return !e.sender; }},
        {R"("sender":"\u00a0\u2028\u0085\u3000\t")", [](auto& e) { return !e.sender; }},
        {R"("sender":" Ann ")", [](auto& e) { return e.sender == " Ann "; }},
        {R"("text":"\u200b")", [](auto& e) { return e.text == "\u200b"; }},  // a zero-width space is no Z*
        {R"("chatTitle":"")", [](auto& e) { return !e.chatTitle; }},
        {R"("detail":"")", [](auto& e) { return e.detail == ""; }},
        {R"("scopes":[])", [](auto& e) { return e.scopes == std::vector<ApprovalScope>{ApprovalScope::once}; }},
        {R"("scopes":null)", [](auto& e) { return !e.scopes; }},
        {R"("scopes":["chat",3])", [](auto& e) { return !e.scopes; }},
        {R"("scopes":["chat","forever"])",
         [](auto& e) { return e.scopes == std::vector<ApprovalScope>{ApprovalScope::chat, ApprovalScope::once}; }},
        {R"("means":{})", [](auto& e) { return !e.means; }},
        {R"("means":{"approve":"Send it"})", [](auto& e) { return e.means && e.means->approve == "Send it"; }},
        {R"("project":"p","chatId":"c")",
         [](auto& e) { return e.from.project == "p" && e.from.chatId == "c" && !e.from.taskId && !e.from.bot; }},
        {R"("project":"p","chatId":"c","from":{})", [](auto& e) { return e.from == FeedFrom{}; }},
        {R"("project":"p","from":{"bot":"claude","chatId":7})",
         [](auto& e) { return e.from.bot == "claude" && !e.from.chatId && !e.from.project; }},
        {R"("at":"yesterday","snoozedUntil":"2026-03-01T10:00:00Z")", [](auto& e) { return !e.at && e.snoozedUntil; }},
        {R"("followUp":"true","bulk":1,"multiSelect":true)",
         [](auto& e) { return !e.followUp && !e.bulk && e.multiSelect; }},
        {R"("draft":{"body":"Hi","unavailableFiles":2})",
         [](auto& e) { return e.draft == FeedEntry::Draft{"Hi", 2}; }},
        {R"("draft":{"body":"Hi"})", [](auto& e) { return !e.draft; }},
        {R"("draft":{"body":"Hi","unavailableFiles":"2"})", [](auto& e) { return !e.draft; }},
        {R"("guide":{"whatHappened":"x"})", [](auto& e) { return !e.guide; }},
        {R"("askChat":{"id":"c"})", [](auto& e) { return !e.askChat; }},
        {R"("askChat":{"id":"c","bot":"codex"})", [](auto& e) { return e.askChat == AskChat{"c", "codex"}; }},
        {R"("thread":{"bot":"b"})", [](auto& e) { return !e.thread; }},
        {R"("exit":4,"details":null)", [](auto& e) { return e.exit.empty() && e.details.empty(); }},
    };
    for (const auto& c : cases) {
        std::string json = std::string(R"({"key":"k","why":"w",)") + c.json + "}";
        auto e = mustRead<FeedEntry>(json);
        EXPECT_TRUE(c.holds(e)) << json;
    }
}

// JSON can't carry ill-formed UTF-8, so the text test is tried on bytes directly.
TEST(FeedEntryRead, OnlyWellFormedWhiteSpaceIsBlank) {
    const std::vector<std::pair<std::string_view, bool>> cases{
        {"", true},
        {" \t\r\n\v\f", true},
        {"\u00a0\u0085\u1680\u2000\u200a\u2028\u2029\u202f\u205f\u3000", true},
        {"\xC0\xA0", false},  // an overlong U+0020
        {"\xE0\x80\xA0", false},  // the same in three bytes
        {"\xC0\x89", false},  // an overlong tab
        {" \xC2", false},  // cut short
        {"\xA0", false},  // a stray continuation byte
        {"\xED\xA0\x80", false},  // a surrogate
        {"\u200b", false},
        {" Ann ", false},
    };
    for (const auto& [text, blank] : cases) EXPECT_EQ(FeedEntry::isBlankText(text), blank) << testing::PrintToString(text);
}

TEST(FeedEntryRead, GuideAndThreadRecords) {
    auto e = mustRead<FeedEntry>(R"({"key":"k","why":"w","guide":{"title":"Pick one","whatHappened":3,
        "options":[{"label":"Keep","outcome":"Stays","cost":"","button":{"label":"Keep","action":"x","verb":"done"}},
                   {"id":"b","label":"Drop","cost":"$2","button":{"label":"no action"}}],
        "recommended":"","why":"","undoableUntil":"2026-01-01T00:00:00Z","askedAt":5,
        "changedSince":{"note":"New","at":"nope"},"validWhile":"open","informational":"yes",
        "closed":{"how":"Withdrawn","reason":"Gone","undo":{"label":"Undo","action":"inbox.undo"}}},
        "thread":{"chatId":"c","kind":"Own"}})");
    ASSERT_TRUE(e.guide);
    const ItemGuide& g = *e.guide;
    EXPECT_EQ(g.whatHappened, "");
    ASSERT_EQ(g.options.size(), 2u);
    EXPECT_EQ(g.options[0], (GuideOption{"Keep", "Keep", "Stays", std::nullopt,
                                         FeedButton{"Keep", "x", {}, false, std::nullopt, FeedVerb::done, std::nullopt}}));
    EXPECT_EQ(g.options[1].cost, "$2");
    EXPECT_FALSE(g.options[1].button);
    EXPECT_EQ(g.recommended, "");
    EXPECT_EQ(g.why, "");
    EXPECT_TRUE(g.undoableUntil);
    EXPECT_FALSE(g.askedAt);
    EXPECT_EQ(g.changedSince, (GuideChange{"New", std::nullopt}));
    EXPECT_EQ(g.validWhile, "open");
    EXPECT_FALSE(g.stillWaiting);
    EXPECT_FALSE(g.informational);
    ASSERT_TRUE(g.closed);
    EXPECT_EQ(g.closed->how, ClosedHow::other);
    EXPECT_EQ(g.closed->undo->action, "inbox.undo");
    EXPECT_EQ(e.thread, (ItemThread{"c", "", "", ItemThread::Kind::source}));

    auto noReason = mustRead<ItemGuide>(R"({"title":"t","closed":{"how":"auto"},"informational":true})");
    EXPECT_FALSE(noReason.closed);
    EXPECT_TRUE(noReason.informational);
    EXPECT_EQ(mustRead<GuideClosed>(R"({"how":"auto","reason":"r"})").how, ClosedHow::autoClosed);
    EXPECT_EQ(mustRead<GuideClosed>(R"({"how":7,"reason":"r"})").how, ClosedHow::other);
    EXPECT_EQ(closedHowFromRaw("Auto"), std::nullopt);
    EXPECT_EQ(mustRead<ItemThread>(R"({"chatId":"c","bot":"b","botName":"Bee","kind":"own"})"),
              (ItemThread{"c", "b", "Bee", ItemThread::Kind::own}));
    EXPECT_EQ(mustRead<ItemThread>(R"({"chatId":"c","kind":5})").kind, ItemThread::Kind::source);
}

TEST(FeedButtonRead, FieldByField) {
    struct Case {
        const char* json;
        FeedButton expected;
    };
    const std::vector<Case> cases{
        {R"({"label":"Open it","action":"open"})", {"Open it", "open", {}, false, std::nullopt, FeedVerb::open, std::nullopt}},
        {R"({"label":"Go","action":"Open"})", {"Go", "Open", {}, false, std::nullopt, FeedVerb::other, std::nullopt}},
        {R"({"label":"No","action":"inbox.dismiss","verb":"shrug"})",
         {"No", "inbox.dismiss", {}, false, std::nullopt, FeedVerb::other, std::nullopt}},
        {R"({"label":"No","action":"open","verb":3})", {"No", "open", {}, false, std::nullopt, FeedVerb::open, std::nullopt}},
        {R"({"label":"No","action":"open","verb":"deny"})", {"No", "open", {}, false, std::nullopt, FeedVerb::deny, std::nullopt}},
        {R"({"label":"Yes","action":"a","input":{"id":"1","n":2},"primary":true,"note":"","lasts":""})",
         {"Yes", "a", {}, true, "", FeedVerb::other, std::nullopt}},
        {R"({"label":"Yes","action":"a","input":{"id":"1","n":1e400},"note":"n"})",
         {"Yes", "a", {}, false, "n", FeedVerb::other, std::nullopt}},
        {R"({"label":"Yes","action":"a","input":{"id":"1","k":"v"},"primary":1,"note":"Why?","verb":"always","lasts":"A day"})",
         {"Yes", "a", {{"id", "1"}, {"k", "v"}}, false, "Why?", FeedVerb::always, "A day"}},
    };
    for (const auto& c : cases) EXPECT_EQ(mustRead<FeedButton>(c.json), c.expected) << c.json;

    FeedButton yes{"Yes", "inbox.dismiss", {{"k", "v"}}, true, "Say more", FeedVerb::allow, "Today"};
    EXPECT_EQ(yes.id(), "inbox.dismiss Yes");
    EXPECT_FALSE(yes.opens());
    EXPECT_EQ(yes.button(), (InboxButton{"Yes", "inbox.dismiss", {{"k", "v"}}, true, "Say more"}));
    for (auto verb : {FeedVerb::answer, FeedVerb::allow, FeedVerb::always, FeedVerb::deny, FeedVerb::done,
                      FeedVerb::more, FeedVerb::retry, FeedVerb::open, FeedVerb::other})
        EXPECT_EQ(feedVerbFromRaw(rawValue(verb)), verb);
}

TEST(FeedEntryFacts, RowFieldByField) {
    auto e = mustRead<FeedEntry>(R"({"key":"k","kind":"approval","why":"Allow?","detail":"d","at":"2026-01-15T05:01:00Z",
        "chatId":"c","taskId":"t","project":"p","exit":"x","plain":"Plainly","details":"more","because":"b",
        "buttons":[{"label":"Yes","action":"approval.decide","input":{"id":"1"},"primary":true,"verb":"allow","lasts":"once"}]})");
    InboxRow r = e.row();
    EXPECT_EQ(r.key, "k");
    EXPECT_EQ(r.kind, InboxKind::approval);
    EXPECT_EQ(r.why, "Allow?");
    EXPECT_EQ(r.detail, "d");
    EXPECT_EQ(r.at, e.at);
    EXPECT_EQ(r.chatId, "c");
    EXPECT_EQ(r.taskId, "t");
    EXPECT_EQ(r.project, "p");
    EXPECT_EQ(r.buttons, std::vector<InboxButton>({{"Yes", "approval.decide", {{"id", "1"}}, true, std::nullopt}}));
    EXPECT_EQ(r.exit, "x");
    EXPECT_EQ(r.plain, "Plainly");
    EXPECT_EQ(r.details, "more");
    EXPECT_TRUE(r.hubPlain);
    for (auto kind : allFeedKinds) {
        FeedEntry k = e;
        k.kind = kind;
        EXPECT_EQ(rawValue(k.row().kind), kind == FeedKind::blocked ? "other" : rawValue(kind));
        EXPECT_EQ(feedKindFromRaw(rawValue(kind)), kind);
    }
    EXPECT_EQ(symbol(FeedKind::blocked), "hourglass");
    EXPECT_EQ(symbol(FeedKind::problem), "bolt.horizontal");
}

TEST(FeedEntryFacts, ButtonViewsAndGroups) {
    FeedButton open{"Open", "open", {}, false, std::nullopt, FeedVerb::open, std::nullopt};
    FeedButton yes{"Yes", "a", {}, true, std::nullopt, FeedVerb::allow, std::nullopt};
    FeedButton also{"Also", "b", {}, true, std::nullopt, FeedVerb::other, std::nullopt};
    FeedButton no{"No", "c", {}, false, std::nullopt, FeedVerb::deny, std::nullopt};
    FeedEntry e;
    e.key = "k";
    e.buttons = {open, yes, also};
    EXPECT_EQ(e.press(), yes);
    EXPECT_EQ(e.actions(), (std::vector<FeedButton>{yes, also}));
    EXPECT_EQ(e.opening(), open);
    EXPECT_TRUE(e.groupButtons().empty());
    e.buttons = {open};
    EXPECT_EQ(e.press(), std::nullopt);
    EXPECT_TRUE(e.actions().empty());
    e.buttons = {no};
    EXPECT_EQ(e.opening(), std::nullopt);

    FeedEntry item;
    item.key = "i";
    struct Case {
        std::string key;
        bool bulk;
        std::size_t items;
        bool group;
    };
    for (const auto& c : {Case{"k", true, 0, false}, Case{"k", true, 2, true}, Case{"approvals:c", false, 1, true},
                          Case{"approvals:c", false, 0, false}, Case{"approval:c", false, 3, false}}) {
        e.key = c.key;
        e.bulk = c.bulk;
        e.items.assign(c.items, item);
        EXPECT_EQ(e.isGroup(), c.group) << c.key << " " << c.items;
        EXPECT_EQ(e.groupButtons().size(), c.group ? 1u : 0u);
    }
    for (const auto& [key, review] : std::vector<std::pair<std::string, bool>>{
             {"approval:1", true}, {"approvals:x", true}, {"draft:3", true}, {"Draft:3", false}, {"ask:1", false}})
        EXPECT_EQ(FeedEntry::isReviewKey(key), review) << key;

    FeedEntry a = mustRead<FeedEntry>(R"({"key":"k","why":"w","items":[{"key":"1","why":"x","items":[{"key":"n","why":"deep"}]}]})");
    FeedEntry b = mustRead<FeedEntry>(R"({"key":"k","why":"w","items":[{"key":"1","why":"x","items":[{"key":"n","why":"deeper"}]}]})");
    EXPECT_NE(a, b);
}

TEST(FeedDocumentFacts, AttachmentIdAndWebPdf) {
    const std::string id = "0f8fad5b-d9cb-469f-a165-70867728950e";
    const std::string upper = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    struct Case {
        std::string url;
        std::optional<std::string> attachment;
        bool pdf;
    };
    const std::vector<Case> cases{
        {"/api/chats/photos/" + upper, id, false},
        {"/api/v1/attachments/" + id, id, false},
        {"/api/v1/attachments/" + id + "/thumbnail", std::nullopt, false},
        {"/api/v1/attachments//api/chats/photos/" + id, std::nullopt, false},
        {"/api/v1/attachments/" + id.substr(0, 35) + "g", std::nullopt, false},
        {"/api/v1/attachments/0f8fad5bd9cb469fa16570867728950e", std::nullopt, false},
        {"https://hub.example/api/v1/attachments/" + id, std::nullopt, false},
        {"https://example.com/files/Report.PDF", std::nullopt, true},
        {"https://example.com/files/report.pdf?page=2#top", std::nullopt, true},
        {"http://example.com/report%2Epdf", std::nullopt, true},
        {"https://ann:secret@example.com/report.pdf", std::nullopt, false},
        {"https://ann@example.com/report.pdf", std::nullopt, false},
        {"ftp://example.com/report.pdf", std::nullopt, false},
        {"https://example.com/report.pdfx", std::nullopt, false},
        {"https://example.com/", std::nullopt, false},
        {"/files/report.pdf", std::nullopt, false},
    };
    for (const auto& c : cases) {
        FeedDocument d{"Doc", c.url};
        EXPECT_EQ(d.attachmentID(), c.attachment) << c.url;
        EXPECT_EQ(d.webPDF().has_value(), c.pdf) << c.url;
        if (c.pdf) EXPECT_EQ(d.webPDF()->text(), c.url);
        EXPECT_EQ(d.id(), c.url);
    }
}

}  // namespace
}  // namespace velto::kit
