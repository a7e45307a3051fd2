/*
 * Pins how one session update is read from JSON, what its accessors answer and how it is written
 * back. Reading is strict about the update's name and lenient about the rest: a bad value costs
 * its field, its list or its enclosing object, but not the update. Most tests read a small body
 * through update() and ask the accessors; the round-trip tests also write the result and read it
 * again. The last tests cover the tool card by itself, where a bad action or argument fails the
 * read, and the words shown for an argument.
 */
#include "VeltoKit/foundation/AcpUpdate.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include "Platform/foundation/Date.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"

namespace velto::kit {
namespace {

using test::compact;
using test::mustRead;
using test::written;

AcpUpdate update(std::string_view body) { return mustRead<AcpUpdate>(body); }

TEST(AcpUpdate, OnlyANameGivesEverythingAbsent) {
    auto u = update(R"({"sessionUpdate":"tool_call"})");
    EXPECT_EQ(u.sessionUpdate(), "tool_call");
    EXPECT_FALSE(u.text() || u.title() || u.command() || u.card() || u.at() || u.scopes() || u.means() || u.lasts());
    EXPECT_TRUE(u.paths().empty() && u.toolContent().empty() && u.entries().empty() && u.choices().empty());
    EXPECT_FALSE(u.fresh() || u.outward() || u.autoAllowed() || u.allowForChat());
    // Absent fields are left out of the written form, not written as nulls, false flags or empty
    // lists.
    EXPECT_EQ(written(u), compact(R"({"sessionUpdate":"tool_call"})"));
}

TEST(AcpUpdate, FailsOnlyWithoutATextName) {
    for (const char* bad : {R"({"title":"x"})", R"({"sessionUpdate":3})", R"("tool_call")", "[]"})
        EXPECT_FALSE(test::read<AcpUpdate>(bad)) << bad;
}

// One body holds many wrong values at once, which also shows that each falls back without
// disturbing its neighbours, such as size after used.
TEST(AcpUpdate, WrongTypesFallBack) {
    auto u = update(R"({"sessionUpdate":"x","fresh":"yes","approved":"yes","used":2.5,"size":3.0,"title":5,
        "scopes":"once","entries":[{"content":"a","status":"done"},{"content":"b"}],
        "options":[{"optionId":"o","name":"n","kind":"k"},{"optionId":"p"}],"card":{"action":3}})");
    EXPECT_FALSE(u.fresh());
    EXPECT_FALSE(u.approved());
    // A count must be whole: 2.5 reads as absent, while 3.0 has no fraction and reads as 3.
    EXPECT_FALSE(u.used());
    EXPECT_EQ(u.size(), 3);
    EXPECT_FALSE(u.title());
    EXPECT_FALSE(u.scopes());         // absent, not empty
    EXPECT_TRUE(u.entries().empty());  // one bad entry empties the list
    // The second option has no name or kind, and that costs the good first one too.
    EXPECT_TRUE(u.choices().empty());
    EXPECT_FALSE(u.card());
}

// The shape of content decides where it goes, not the update's name: an object with text feeds
// text(), a list feeds toolContent(), and a bare string feeds neither.
TEST(AcpUpdate, ContentRules) {
    struct Case {
        const char* body;
        std::optional<std::string> text;
        // List elements are dropped one at a time. In the case with four, the diff without newText
        // and the terminal without an id go, leaving two. A diff without a path stays, with an
        // empty path.
        std::vector<AcpToolContent> content;
    } cases[] = {
        {R"({"sessionUpdate":"agent_message_chunk","content":{"text":"hi"}})", "hi", {}},
        {R"({"sessionUpdate":"tool_call","content":{"text":"hi"}})", "hi", {}},
        {R"({"sessionUpdate":"agent_message_chunk","content":"hi"})", std::nullopt, {}},
        {R"({"sessionUpdate":"tool_call","content":[
            {"type":"diff","path":"a.txt","newText":"new"},{"type":"diff","path":"b.txt"},
            {"type":"terminal"},{"content":{"text":"said"}}]})",
         std::nullopt,
         {AcpToolContent::diff("a.txt", std::nullopt, "new"), AcpToolContent::text("said")}},
        {R"({"sessionUpdate":"tool_call","content":[{"type":"diff","newText":"n","oldText":"o"},{"type":"terminal","terminalId":"t1"}]})",
         std::nullopt,
         {AcpToolContent::diff("", "o", "n"), AcpToolContent::terminal("t1")}},
        {R"({"sessionUpdate":"tool_call","content":[{"type":"x","content":"flat"}]})", std::nullopt, {}},
        {R"({"sessionUpdate":"agent_thought_chunk","content":[{"content":{"text":"t"}}]})", std::nullopt, {AcpToolContent::text("t")}},
    };
    for (const auto& c : cases) {
        auto u = update(c.body);
        EXPECT_EQ(u.text(), c.text) << c.body;
        EXPECT_EQ(u.toolContent(), c.content) << c.body;
    }
    // A diff with no old text differs from one whose old text is empty, so comparison must not
    // fold absent into empty.
    EXPECT_NE(AcpToolContent::diff("a", std::nullopt, "n"), AcpToolContent::diff("a", "", "n"));
}

TEST(AcpUpdate, InputAndPathRules) {
    // An empty locations list doesn't count as an answer, so the paths come from rawInput, where
    // file_path wins over path. With no command there, cmd supplies it.
    auto fromInput = update(R"({"sessionUpdate":"tool_call","locations":[],"rawInput":{"file_path":"/a","path":"/b","cmd":"ls"}})");
    EXPECT_EQ(fromInput.paths(), std::vector<std::string>{"/a"});
    EXPECT_EQ(fromInput.command(), "ls");
    // One readable location is enough to keep rawInput's file_path out, and the empty location is
    // dropped without costing the other.
    auto fromLocations = update(R"({"sessionUpdate":"tool_call","locations":[{"path":"/l"},{}],"rawInput":{"file_path":"/a"}})");
    EXPECT_EQ(fromLocations.paths(), std::vector<std::string>{"/l"});
    // When both are present, command wins over cmd.
    auto pathOnly = update(R"({"sessionUpdate":"tool_call","rawInput":{"path":"/b","command":"make","cmd":"no"}})");
    EXPECT_EQ(pathOnly.paths(), std::vector<std::string>{"/b"});
    EXPECT_EQ(pathOnly.command(), "make");
    // rawInput is read as a whole: the number in command takes the five good text fields and
    // file_path down with it, so no path is found either.
    auto spoiled = update(R"({"sessionUpdate":"tool_call","rawInput":{"command":5,"query":"q","url":"u","pattern":"p",
        "skill":"s","description":"d","file_path":"/a"}})");
    EXPECT_FALSE(spoiled.command() || spoiled.query() || spoiled.url() || spoiled.pattern() || spoiled.skill() ||
                 spoiled.rawDescription());
    EXPECT_TRUE(spoiled.paths().empty());
}

TEST(AcpUpdate, AutoPlainDetailsLastsMeans) {
    // Presence counts here, not truth: false still means allowed, and only null or a missing key
    // means not. A category needs an object with a name.
    auto f = update(R"({"sessionUpdate":"x","auto":false})");
    EXPECT_TRUE(f.autoAllowed());
    EXPECT_FALSE(f.automaticApprovalCategory());
    EXPECT_FALSE(update(R"({"sessionUpdate":"x","auto":null})").autoAllowed());
    auto named = update(R"({"sessionUpdate":"x","auto":{"name":"reads"}})");
    EXPECT_TRUE(named.autoAllowed());
    EXPECT_EQ(named.automaticApprovalCategory(), "reads");

    // Values with nothing to show read as absent, so a caller needs just one check. means goes
    // too, because neither of its sides has words.
    auto empties = update(R"({"sessionUpdate":"x","plain":"","details":"","lasts":{},"means":{"approve":"","deny":null}})");
    EXPECT_FALSE(empties.plain() || empties.technical() || empties.lasts() || empties.means());
    auto kept = update(R"({"sessionUpdate":"x","description":"desc","details":"tech","means":{"approve":"Yes"},
        "scopes":["once","chat","later"]})");
    // The names cross over: details() answers from the description key, and the details key is
    // read through technical().
    EXPECT_EQ(kept.details(), "desc");
    EXPECT_EQ(kept.technical(), "tech");
    // Words on one side are enough to keep means; the missing side becomes empty text.
    EXPECT_EQ(kept.means(), (ApprovalMeans{"Yes", ""}));
    // An unknown scope reads as once, and repeats aren't merged: once, chat, later gives once,
    // chat, once.
    EXPECT_EQ(kept.scopes(), (std::vector<ApprovalScope>{ApprovalScope::once, ApprovalScope::chat, ApprovalScope::once}));
}

TEST(AcpUpdate, BoardLineOnlyUnderBoard) {
    // Both updates below carry these same keys, so only the update's name can explain why one has
    // a board line and the other doesn't.
    constexpr const char* keys = R"("verb":"moved","what":"task","itemId":"i","project":"p","title":"T","words":"w","state":"s","ownerName":"o")";
    auto board = update(std::string(R"({"sessionUpdate":"_board",)") + keys + "}");
    ASSERT_TRUE(board.boardLine());
    EXPECT_EQ(board.boardLine()->ownerName, "o");
    EXPECT_EQ(board.title(), "T");
    EXPECT_FALSE(update(std::string(R"({"sessionUpdate":"plan",)") + keys + "}").boardLine());
    // Without words and state there is no line at all. Project and ownerName may be missing, as
    // the board round trip in the next test shows.
    auto noWords = update(R"({"sessionUpdate":"_board","verb":"v","what":"w","itemId":"i","title":"T"})");
    EXPECT_FALSE(noWords.boardLine());
}

TEST(AcpUpdate, EncodedFormRoundTrips) {
    // The keys stand in the order they are written, since the result is compared as text. The
    // empty scopes list is deliberate: it must come back as an empty list, because absent scopes
    // are a different value.
    constexpr const char* full = R"({"sessionUpdate":"tool_call_update","messageId":"m","fresh":true,"toolCallId":"t",
        "name":"Bash","title":"Run","kind":"execute","status":"completed","output":"ok",
        "card":{"action":"open","args":{"b":true,"n":2.0},"why":"w"},"at":"2024-05-01T10:20:30.123Z","background":"bg",
        "entries":[{"content":"c","status":"pending"}],"used":5,"size":9,"severity":"warn","description":"d",
        "requestId":"q","options":[{"optionId":"o","name":"Yes","kind":"allow_once"}],"optionId":"o","plain":"p",
        "details":"tech","answer":"a","approved":false,"outward":true,"approvalId":"ap","reason":"r","auto":true,
        "allowForChat":true,"scopes":[],"means":{"approve":"Go","deny":"Stop"},"lasts":{"chat":"1h"},
        "inlineUntil":"2024-05-01T11:00:00.000Z","rawOutput":{"exit_code":2},
        "content":[{"type":"content","content":{"text":"t"}},{"type":"diff","path":"p","oldText":"o","newText":"n"},
                   {"type":"terminal","terminalId":"term"}],
        "rawInput":{"command":"ls","query":"q","skill":"s","description":"rd"},"locations":[{"path":"/x"}]})";
    auto u = update(full);
    EXPECT_EQ(written(u), compact(full));
    // The text check alone wouldn't show that the written form can be read, so the update is also
    // rebuilt from it and compared.
    EXPECT_EQ(update(written(u)), u);

    auto board = update(R"({"sessionUpdate":"_board","verb":"v","what":"w","itemId":"i","title":"T","words":"ws","state":"s"})");
    // The title goes out with the common fields, ahead of the board line's own keys, although it
    // was read after some of them.
    EXPECT_EQ(written(board), compact(R"({"sessionUpdate":"_board","title":"T","verb":"v","what":"w","itemId":"i","words":"ws","state":"s"})"));
    EXPECT_EQ(update(written(board)), board);
}

TEST(AcpUpdate, EncodedFormDropsFourFieldsAndRoundsTimes) {
    // The rawInput url and pattern, the parent id and the name inside auto are read but not
    // written, so a round trip loses them. auto itself survives and still reads as allowed.
    auto u = update(R"({"sessionUpdate":"tool_call","parentToolUseId":"p","auto":{"name":"cat"},
        "rawInput":{"url":"https://x","pattern":"*.c","command":"grep"},"at":"2024-05-01T10:20:30.1234567Z"})");
    auto back = update(written(u));
    EXPECT_FALSE(back.url() || back.pattern() || back.parentToolUseId() || back.automaticApprovalCategory());
    EXPECT_TRUE(back.autoAllowed());
    EXPECT_EQ(back.command(), "grep");
    // Writing keeps three decimals, so .1234567 comes back as .123, about 0.00046 seconds off. The
    // tolerance leaves room for half a millisecond of rounding plus floating-point error.
    EXPECT_NEAR(back.at()->sinceReference, u.at()->sinceReference, 0.0006);
    EXPECT_EQ(platform::iso8601::writeMillis(*back.at()), "2024-05-01T10:20:30.123Z");
}

// A number that doesn't fit is a value of the wrong type where it stands, never a null: each update
// reads with one in a place as it reads with a value of another type there.
TEST(AcpUpdate, NumbersThatDontFitReadAsValuesOfTheWrongType) {
    struct Case {
        const char* body;     // "$" marks the place
        const char* standIn;  // a value of the wrong type for that place
    } cases[] = {
        {R"({"sessionUpdate":$})", "5"},
        {R"({"sessionUpdate":"x","title":$,"kind":"read"})", "5"},
        {R"({"sessionUpdate":"x","used":$,"size":4})", R"("x")"},
        {R"({"sessionUpdate":"x","auto":$})", "5"},
        {R"({"sessionUpdate":"x","auto":{"name":$}})", "5"},
        {R"({"sessionUpdate":"x","rawOutput":{"exit_code":$}})", R"("x")"},
        {R"({"sessionUpdate":"tool_call","toolCallId":"t","rawInput":{"command":"ls","path":$}})", "5"},
        {R"({"sessionUpdate":"tool_call","toolCallId":"t","rawInput":$})", "5"},
        {R"({"sessionUpdate":"tool_call","toolCallId":"t","locations":[{"path":"a"},{"path":$}]})", "5"},
        {R"({"sessionUpdate":"tool_call","content":[{"type":"diff","path":"a","newText":"n","oldText":$}]})", "5"},
        {R"({"sessionUpdate":"tool_call","content":[{"content":{"text":"kept"}},{"content":{"text":$}}]})", "5"},
        {R"({"sessionUpdate":"tool_call","content":[{"content":{"text":"kept"}},{"content":$}]})", "5"},
        {R"({"sessionUpdate":"agent_message_chunk","content":{"text":$}})", "5"},
        {R"({"sessionUpdate":"agent_message_chunk","content":$})", "5"},
    };
    for (const auto& c : cases) {
        const std::string body = c.body;
        const std::size_t at = body.find('$');
        const auto expected = test::read<AcpUpdate>(std::string(body).replace(at, 1, c.standIn));
        // The first two are beyond a double's range, about 1.8e308 either way. The others are one
        // past the largest unsigned 64-bit integer and one below the smallest signed one.
        for (const char* unfit : {"1e400", "-1e400", "18446744073709551616", "-9223372036854775809"}) {
            const auto got = test::read<AcpUpdate>(std::string(body).replace(at, 1, unfit));
            // This has to hold before the values are compared: where the name itself is replaced,
            // both reads must fail, and a failed read has no value to compare.
            ASSERT_EQ(got.ok(), expected.ok()) << body << " with " << unfit;
            if (got.ok()) EXPECT_EQ(*got, *expected) << body << " with " << unfit;
        }
    }
    // Where any value counts, so does one that doesn't fit.
    EXPECT_TRUE(update(R"({"sessionUpdate":"x","auto":1e400})").autoAllowed());
}

// A card's arguments keep any JSON, but a number that doesn't fit can't be kept: the card doesn't read.
TEST(AcpToolCard, ArgumentThatDoesntFitFailsTheCard) {
    const auto card = test::read<AcpToolCard>(R"({"action":"go","args":{"n":1e400}})");
    ASSERT_FALSE(card.ok());
    EXPECT_EQ(card.error().description, "Expected a JSON value but found a number that doesn't fit instead.");
    // Inside an update the same failure costs just the card; the update still reads.
    EXPECT_FALSE(update(R"({"sessionUpdate":"x","card":{"action":"go","args":{"n":1e400}}})").card());
}

TEST(AcpToolCard, ReadsAnyValueAndWritesItBack) {
    auto card = mustRead<AcpToolCard>(R"({"args":{"n":1234,"b":false,"l":["s"],"z":null,"o":{"k":1}}})");
    ASSERT_TRUE(card.args);
    const auto& a = *card.args;
    // Numbers are held as doubles, even when the JSON has an integer.
    EXPECT_EQ(a.at("n").value, (AcpToolCard::Value{1234.0}.value));
    EXPECT_EQ(a.at("l"), (AcpToolCard::Value{AcpToolCard::Value::Array{AcpToolCard::Value{std::string("s")}}}));
    // The kind is told by its position among the variant's alternatives, so reordering those
    // alternatives breaks these two checks.
    EXPECT_EQ(a.at("z").value.index(), 5u);
    EXPECT_EQ(a.at("o").value.index(), 4u);
    EXPECT_FALSE(card.action || card.why);
    EXPECT_EQ(mustRead<AcpToolCard>(written(card)), card);
    EXPECT_EQ(written(mustRead<AcpToolCard>(R"({"action":"go"})")), compact(R"({"action":"go"})"));
    // A missing action is fine, as above, but one of the wrong type fails the card instead of
    // falling back.
    EXPECT_FALSE(test::read<AcpToolCard>(R"({"action":1})"));
}

TEST(AcpToolCard, ValueText) {
    UErrorCode status = U_ZERO_ERROR;
    // Number text follows the default locale, which the whole process shares. It is set to US for
    // the comma in 1,234 and put back at the end so later tests aren't affected. The checks
    // between are EXPECT, which carries on after a failure, so the restore still runs.
    icu::Locale saved = icu::Locale::getDefault();
    icu::Locale::setDefault(icu::Locale::getUS(), status);
    EXPECT_EQ(AcpToolCard::Value{1234.0}.text(), "1,234");
    EXPECT_EQ(AcpToolCard::Value{2.5}.text(), "2.5");
    EXPECT_EQ(AcpToolCard::Value{false}.text(), "Off");
    EXPECT_EQ(AcpToolCard::Value{true}.text(), "On");
    EXPECT_EQ(AcpToolCard::Value{std::string("x")}.text(), "x");
    // Null and lists have no text at all, which is not the same as empty text.
    EXPECT_EQ(AcpToolCard::Value{nullptr}.text(), std::nullopt);
    EXPECT_EQ(AcpToolCard::Value{AcpToolCard::Value::Array{}}.text(), std::nullopt);
    icu::Locale::setDefault(saved, status);
}

}  // namespace
}  // namespace velto::kit
