/*
 * Checks hub settings from JSON up to what a settings screen needs: defaults for missing fields,
 * stepping and clamping of numbers, labels, lookup by key and scope, conditional rows, owners,
 * search and change history. A setting's value is text whatever its kind, so the number and flag
 * helpers parse it and report nullopt when they can't. Small settings are built per test, while
 * the lookup, row, owner and search tests share one JSON list whose order and contents their
 * expected values rely on.
 */
#include "VeltoKit/foundation/HubSettings.h"

#include <gtest/gtest.h>

#include <limits>

#include "Platform/foundation/Json.h"

namespace velto::kit {
namespace {

namespace json = platform::json;

// Both helpers unwrap the result at once, so they are only for JSON that has to decode; tests that
// expect a failure call json::decode directly.
HubSetting settingFrom(const std::string& text) { return json::decode<HubSetting>(text).value(); }
HubSettings settingsFrom(const std::string& text) { return json::decode<HubSettings>(text).value(); }

// Scope and key are the only required fields. The title falls back to the key, the step to 1 and
// the longest text to 100. A missing value leaves the text empty with valueKnown false, which sets
// it apart from a value that really is empty.
TEST(HubSettings, ASettingOfOnlyScopeAndKey) {
    auto s = settingFrom(R"({"scope":"hub","key":"board.startRightAway"})");
    EXPECT_EQ(s.group, "");
    EXPECT_EQ(s.help, "");
    EXPECT_EQ(s.kind, HubSettingKind::fromRaw(""));
    EXPECT_EQ(s.kind.kind(), HubSettingKind::Case::unknown);
    EXPECT_EQ(s.title, "board.startRightAway");
    EXPECT_EQ(s.symbol, "gearshape");
    EXPECT_TRUE(s.choices.empty());
    EXPECT_EQ(s.defaultValue, "");
    EXPECT_EQ(s.defaultLabel, "");
    EXPECT_EQ(s.value, "");
    EXPECT_FALSE(s.valueKnown);
    EXPECT_EQ(s.label, "Unknown");
    EXPECT_FALSE(s.changed || s.unknown || s.advanced || s.prose);
    EXPECT_EQ(s.seq, 0);
    EXPECT_EQ(s.step, 1);
    EXPECT_FALSE(s.stored || s.owner || s.when || s.min || s.max || s.unit || s.textMax);
    EXPECT_FALSE(s.canChange());
    EXPECT_EQ(s.longestText(), 100);
    EXPECT_EQ(s.id(), "hub board.startRightAway");
    EXPECT_FALSE(json::decode<HubSetting>(R"({"scope":"hub"})"));
}

TEST(HubSettings, ValuesLabelsStepsAndKinds) {
    // A label counts only beside a readable value: the number 5 is not text, so both it and its
    // label are ignored and the setting shows "Unknown". A step below 1, or one that isn't a
    // number, becomes 1.
    struct Case {
        const char* name;
        std::string body;
        std::string value, label;
        bool known;
        int64_t step;
    } cases[] = {
        {"value without label", R"("value":"5")", "5", "5", true, 1},
        {"value with label", R"("value":"5","label":"Five")", "5", "Five", true, 1},
        {"label without value", R"("label":"Five")", "", "Unknown", false, 1},
        {"numeric value", R"("value":5,"label":"Five")", "", "Unknown", false, 1},
        {"step 0", R"("step":0)", "", "Unknown", false, 1},
        {"step -1", R"("step":-1)", "", "Unknown", false, 1},
        {"text step", R"("step":"2")", "", "Unknown", false, 1},
        {"step 2", R"("step":2)", "", "Unknown", false, 2},
    };
    for (const auto& c : cases) {
        auto s = settingFrom(R"({"scope":"hub","key":"k",)" + c.body + "}");
        EXPECT_EQ(s.value, c.value) << c.name;
        EXPECT_EQ(s.label, c.label) << c.name;
        EXPECT_EQ(s.valueKnown, c.known) << c.name;
        EXPECT_EQ(s.step, c.step) << c.name;
    }
    // Kind names are case sensitive, and an unrecognized one keeps its raw text.
    EXPECT_EQ(settingFrom(R"({"scope":"hub","key":"k","type":"Bool"})").kind.unknownText(), "Bool");
    // Choice "b" has no label, so it alone is left out.
    auto choices = settingFrom(R"({"scope":"hub","key":"k","type":"choice","choices":[{"value":"a","label":"A"},{"value":"b"},{"value":"c","label":"C"}]})");
    EXPECT_EQ(choices.choices, (std::vector<HubSettingChoice>{{"a", "A"}, {"c", "C"}}));
}

// Fills the fields directly, skipping the JSON defaults, so a test can also set up ranges that are
// open or crossed.
HubSetting numberSetting(std::optional<int64_t> min, std::optional<int64_t> max, int64_t step,
                         std::optional<std::string> unit = std::nullopt) {
    HubSetting s;
    s.scope = "hub";
    s.key = "n";
    s.kind = HubSettingKind::fromRaw("number");
    s.min = min;
    s.max = max;
    s.step = step;
    s.unit = std::move(unit);
    return s;
}

TEST(HubSettings, SteppingAndClampingNumbers) {
    // The second argument of stepped counts steps, not units. With a step of 5, one step from "5"
    // is 10, two would be 15 and are held at 10, and two down would be -5 and are held at 0.
    auto s = numberSetting(0, 10, 5);
    EXPECT_EQ(s.stepped("5", 1), "10");
    EXPECT_EQ(s.stepped("5", 2), "10");
    EXPECT_EQ(s.stepped("5", -2), "0");
    EXPECT_EQ(s.stepped("+5", -1), "0");
    // Unlike clamped, stepped does not trim, so a leading space gives nullopt.
    EXPECT_EQ(s.stepped(" 5", 1), std::nullopt);
    EXPECT_EQ(s.stepped("5.0", 1), std::nullopt);
    // Typed text is trimmed, held to the range and then moved down to a whole number of steps from
    // min. So 9 gives 5, not the nearer 10, and "+4" gives 0. Fractions, a lone sign and numbers
    // past 64 bits give nullopt.
    struct Case {
        const char* typed;
        std::optional<std::string> want;
    } clamps[] = {{" 7 ", "5"}, {"\t9", "5"}, {"12", "10"}, {"-3", "0"}, {"7.5", std::nullopt}, {"", std::nullopt},
                  {"+", std::nullopt}, {"99999999999999999999", std::nullopt}, {"10", "10"}, {"+4", "0"}};
    for (const auto& c : clamps) EXPECT_EQ(s.clamped(c.typed), c.want) << c.typed;
    EXPECT_EQ(s.rangeWords(), "0 to 10");
    EXPECT_EQ(numberSetting(1, 60, 1, "minutes").rangeWords(), "1 to 60 minutes");

    // Without a max there is no range to hold a number to, so the setting can't be changed and
    // every number helper returns nullopt.
    auto open = numberSetting(0, std::nullopt, 1);
    EXPECT_FALSE(open.canChange());
    EXPECT_EQ(open.rangeWords(), std::nullopt);
    EXPECT_EQ(open.stepped("1", 1), std::nullopt);
    EXPECT_EQ(open.clamped("1"), std::nullopt);
    EXPECT_TRUE(s.canChange());
}

TEST(HubSettings, SumsPast64BitsAreHeldByTheBounds) {
    const int64_t big = std::numeric_limits<int64_t>::max(), small = std::numeric_limits<int64_t>::min();
    // With the bounds at the limits of int64_t, plain addition would overflow, which is undefined
    // in C++. The results must stop at the bound instead of wrapping round.
    auto wide = numberSetting(small, big, 1);
    EXPECT_EQ(wide.stepped(std::to_string(big), 1), std::to_string(big));
    EXPECT_EQ(wide.stepped(std::to_string(small), -1), std::to_string(small));
    EXPECT_EQ(wide.stepped("0", big), std::to_string(big));
    // A step of 2^63 - 1 makes even the product of steps and step overflow, so that has to be
    // caught before the sum.
    auto coarse = numberSetting(small, big, big);
    EXPECT_EQ(coarse.stepped("5", small), std::to_string(small)) << "steps times step past 64 bits";
    EXPECT_EQ(coarse.stepped("-5", 3), std::to_string(big));
    // The distance from min is 2^64 - 1, which holds two whole steps with 1 left over. The result
    // is min + 2 * step, which equals max - 1.
    EXPECT_EQ(coarse.clamped(std::to_string(big)), std::to_string(small + big + big)) << "x - min past 64 bits";
    // From min to 0 is 2^63, one whole step and 1 over, so the result is min + step, which is -1.
    EXPECT_EQ(coarse.clamped("0"), std::to_string(small + big));
    // Here min is above max. Holding 7 to at least 10 and then to at most 5 gives 5, so the order
    // of the two bounds shows. The clamped result, 10 - 3 = 7, lies one whole step below min.
    auto crossed = numberSetting(10, 5, 3);
    EXPECT_EQ(crossed.stepped("7", 0), "5") << "max wins over min";
    EXPECT_EQ(crossed.clamped("7"), "7") << "snaps toward min from below";
}

TEST(HubSettings, WordsForValues) {
    // The label is looked up in order: the current value's own label, then the default's, then the
    // number with its unit.
    auto minutes = numberSetting(0, 60, 1, "minutes");
    minutes.value = "5";
    minutes.label = "Five minutes";
    minutes.defaultValue = "10";
    minutes.defaultLabel = "Ten (default)";
    EXPECT_EQ(minutes.labelFor("5"), "Five minutes");
    EXPECT_EQ(minutes.labelFor("10"), "Ten (default)");
    // The unit loses its final "s" only when the text is exactly "1"; "01" keeps the plural, and
    // so does the upper-case "HOURS" below.
    EXPECT_EQ(minutes.labelFor("1"), "1 minute");
    EXPECT_EQ(minutes.labelFor("2"), "2 minutes");
    EXPECT_EQ(minutes.labelFor("01"), "01 minutes");
    minutes.value = "1";
    minutes.label = "One";
    EXPECT_EQ(minutes.labelFor("1"), "One") << "the value's own label wins";
    EXPECT_EQ(numberSetting(0, 9, 1, "HOURS").labelFor("1"), "1 HOURS");
    EXPECT_EQ(numberSetting(0, 9, 1).labelFor("3"), "3");

    auto flag = settingFrom(R"({"scope":"hub","key":"f","type":"bool","value":"false","default":"false"})");
    EXPECT_EQ(flag.labelFor("true"), "On");
    // For a bool, only the text "true" reads as On; anything else, such as "yes", is Off.
    EXPECT_EQ(flag.labelFor("yes"), "Off");
    auto choice = settingFrom(R"({"scope":"hub","key":"c","type":"choice","choices":[{"value":"a","label":"Apple"}]})");
    EXPECT_EQ(choice.labelFor("a"), "Apple");
    // A value that isn't among the choices is shown as it stands.
    EXPECT_EQ(choice.labelFor("b"), "b");
}

// Shared by the tests below, which rely on its order and counts. The key board.startRightAway
// occurs in two scopes, the owners of voice, tone and pace alternate, two settings are marked as
// changed, and the last entry has no key and can't be read.
const std::string list = R"({"seq":9,"groups":[{"id":"board","title":"Board","footer":""},{"id":"chat","title":"Caf\u00e9 talk","footer":""}],
 "settings":[
  {"scope":"hub","key":"board.startRightAway","group":"board","type":"bool","value":"true","title":"Start right away","changed":true},
  {"scope":"hub","key":"board.delay","group":"board","type":"number","value":"5","title":"Delay","when":{"key":"board.startRightAway","is":"false"}},
  {"scope":"bot:a","key":"board.startRightAway","group":"board","type":"bool","value":"False"},
  {"scope":"bot:a","key":"board.note","group":"board","type":"text","title":"Note","when":{"key":"board.delay","is":"5"}},
  {"scope":"bot:a","key":"voice","group":"chat","type":"choice","title":"Voice","help":"How replies sound","owner":{"id":"a","name":"\u00c5sa","chatId":"c1"}},
  {"scope":"bot:a","key":"tone","group":"chat","type":"choice","title":"Tone","owner":{"id":"a","name":"\u00c5sa"}},
  {"scope":"bot:a","key":"pace","group":"chat","type":"choice","title":"Pace","owner":{"id":"a","name":"\u00c5sa","chatId":"c1"},"changed":true},
  {"scope":"hub","key":"count","group":"chat","type":"number","value":"+12"},
  {"scope":"hub","key":"unknown","group":"chat","type":"bool"},
  {"scope":"hub"}
 ]})";

TEST(HubSettings, LookingSettingsUp) {
    auto all = settingsFrom(list);
    EXPECT_EQ(all.seq, 9);
    EXPECT_EQ(all.settings.size(), 9u) << "the setting without a key is left out";
    EXPECT_EQ(all.setting("board.startRightAway", "bot:a")->value, "False");
    // A lookup doesn't fall back to the hub's scope: a bot without its own entry gives nullptr.
    EXPECT_EQ(all.setting("board.startRightAway", "bot:b"), nullptr);
    EXPECT_EQ(all.flag("board.startRightAway", "hub"), true);
    EXPECT_EQ(all.flag("board.startRightAway", "bot:a"), false) << "True with a capital is false";
    // A setting that is there but has no value gives nullopt, which callers can tell from false.
    EXPECT_EQ(all.flag("unknown", "hub"), std::nullopt);
    EXPECT_EQ(all.number("count", "hub"), 12);
    EXPECT_EQ(all.number("board.delay", "hub"), 5);
    EXPECT_EQ(all.number("unknown", "hub"), std::nullopt);
    EXPECT_TRUE(all.startRightAway());
    EXPECT_EQ(all.changedCount(), 2);
    // With no value known, startRightAway answers false.
    EXPECT_FALSE(settingsFrom(R"({"settings":[{"scope":"hub","key":"board.startRightAway"}]})").startRightAway());
    // Wrong types inside the object fall back to the defaults, but a top level that isn't an
    // object fails.
    EXPECT_EQ(settingsFrom(R"({"settings":"no","groups":7,"seq":"x"})"), HubSettings{});
    EXPECT_FALSE(json::decode<HubSettings>("[]"));
}

// Reduces rows to "scope key" text, so a failed comparison shows which rows came back and in what
// order.
std::vector<std::string> ids(const std::vector<HubSetting>& rows) {
    std::vector<std::string> out;
    for (const auto& s : rows) out.push_back(s.id());
    return out;
}

TEST(HubSettings, RowsFollowTheirConditionsWithinTheirScope) {
    auto all = settingsFrom(list);
    // Rows ask this callback for the values their conditions depend on. With the stored "true",
    // the delay row, which needs "false", is hidden.
    auto stored = [](const HubSetting& s) { return s.value; };
    // The note's condition names a key that exists only in the hub's scope: it is left out.
    EXPECT_EQ(ids(all.rows("board", stored)),
              (std::vector<std::string>{"hub board.startRightAway", "bot:a board.startRightAway"}));
    // Stands in for a choice that differs from the stored value: start right away now answers
    // "false", so the hub's delay row appears although the settings themselves haven't changed.
    auto picked = [](const HubSetting& s) { return s.key == "board.startRightAway" ? std::string("false") : s.value; };
    EXPECT_EQ(ids(all.rows("board", picked)),
              (std::vector<std::string>{"hub board.startRightAway", "hub board.delay", "bot:a board.startRightAway"}));
    EXPECT_TRUE(all.rows("nothing", stored).empty());
}

TEST(HubSettings, OwnersWithAndWithoutAChat) {
    auto all = settingsFrom(list);
    // Rows are grouped by the whole owner, chatId included, in order of first appearance. Voice
    // and pace therefore join although tone stands between them, and tone forms a second group
    // because its owner has no chat. Settings without an owner are left out, which is why "board"
    // gives nothing.
    auto owners = all.owners("chat");
    ASSERT_EQ(owners.size(), 2u);
    EXPECT_EQ(owners[0].owner, (HubSetting::Owner{"a", "\u00c5sa", "c1"}));
    EXPECT_EQ(ids(owners[0].rows), (std::vector<std::string>{"bot:a voice", "bot:a pace"}));
    EXPECT_EQ(owners[1].owner, (HubSetting::Owner{"a", "\u00c5sa", std::nullopt}));
    EXPECT_EQ(ids(owners[1].rows), std::vector<std::string>{"bot:a tone"});
    EXPECT_TRUE(all.owners("board").empty());
}

TEST(HubSettings, SearchIgnoresCaseAndAccents) {
    auto all = settingsFrom(list);
    // Index 4 is the voice setting; adding an entry before it in the list would point this at
    // another one.
    const auto& voice = all.settings[4];
    // The trimmed query is sought in the title, the help, the owner's name and the group title
    // passed in: "replies" comes from the help, "asa" from the owner. A blank query matches, while
    // "voices" doesn't, because the whole query has to occur.
    struct Case {
        const char* query;
        bool found;
    } cases[] = {
        {"  ", true}, {"", true}, {"VOICE", true}, {" replies\t", true}, {"asa", true}, {"cafe", true},
        {"talk", true}, {"tone", false}, {"voices", false},
    };
    for (const auto& c : cases) EXPECT_EQ(voice.matches(c.query, "Caf\u00e9 talk", "en_US"), c.found) << c.query;
    EXPECT_TRUE(all.groupMatches("chat", "asa", "en_US"));
    EXPECT_TRUE(all.groupMatches("chat", "caf\u00c9", "en_US")) << "the group's own title";
    EXPECT_FALSE(all.groupMatches("board", "asa", "en_US"));
    EXPECT_FALSE(all.groupMatches("empty", "", "en_US")) << "a group without settings never matches";
}

TEST(HubSettings, HistoryKeepsTheChangesItCanRead) {
    // The second change has an unreadable time and is dropped alone, so the change with id "3"
    // moves to index 1. Times with and without a fraction are both accepted.
    auto history = json::decode<HubSettingHistory>(R"({"changes":[
      {"id":"1","seq":3,"scope":"hub","key":"k","title":"T","beforeLabel":"Off","afterLabel":"On","by":"Ann","source":"mac","at":"2026-03-01T09:30:05Z","canUndo":true},
      {"id":"2","seq":4,"scope":"hub","key":"k","title":"T","beforeLabel":"On","afterLabel":"Off","by":"Ann","source":"mac","at":"yesterday","canUndo":true},
      {"id":"3","seq":5,"scope":"hub","key":"k","title":"T","beforeLabel":"On","afterLabel":"Off","by":"Ann","source":"mac","at":"2026-03-01T09:31:05.250Z","canUndo":false}
    ]})");
    ASSERT_TRUE(history);
    ASSERT_EQ(history->changes.size(), 2u);
    EXPECT_EQ(history->changes[0].id, "1");
    EXPECT_EQ(history->changes[0].words(), "Off \u2192 On");
    EXPECT_EQ(history->changes[1].id, "3");
    EXPECT_FALSE(history->changes[1].canUndo);
    EXPECT_EQ(json::decode<HubSettingHistory>("{}")->changes.size(), 0u);
}

}  // namespace
}  // namespace velto::kit
