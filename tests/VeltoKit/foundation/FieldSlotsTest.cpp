/*
 * Checks the exact-match lookups used for field names: KeyTable, which turns a key into its slot
 * number, and isWord, which compares text with one known word. Both are probed with near misses,
 * since a comparison that skipped a byte or the length would put a value in the wrong field.
 */
#include "VeltoKit/foundation/FieldSlots.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace velto::kit::detail {
namespace {

// Keys of every length the word compare treats apart (short, one word, two overlapping words, longer),
// with look-alikes that differ only in their first, a middle or their last byte.
TEST(KeyTable, FindsOnlyTheExactKeyAtEveryLength) {
    // A key's slot is its position in this list, counted from 0, so "a" is 0 and
    // "automaticApprovalCategory" is 13. Inserting a key shifts the expected slots after it.
    const KeyTable table{"a",        "id",       "cmd",        "kind",          "title",          "status",
                         "content",  "rawInput", "locations",  "toolCallId",    "sessionUpdate",  "parentToolUseId",
                         "abcdefghijklmnop",     "automaticApprovalCategory"};
    struct Case {
        std::string key;
        int slot;
    };
    // A slot of -1 means no such key. Besides changed bytes, the cases cover changed case, the
    // empty string, and "statuses" and "contents", which begin with a real key but run one byte
    // longer.
    const Case cases[] = {
        {"a", 0},          {"b", -1},         {"id", 1},          {"ie", -1},         {"jd", -1},
        {"cmd", 2},        {"cnd", -1},       {"kind", 3},        {"kinD", -1},       {"Kind", -1},
        {"kand", -1},      {"title", 4},      {"titlf", -1},      {"tatle", -1},      {"status", 5},
        {"content", 6},    {"contenT", -1},   {"cOntent", -1},    {"rawInput", 7},    {"rawInpuT", -1},
        {"RawInput", -1},  {"locations", 8},  {"locatiOns", -1},  {"toolCallId", 9},  {"toolCal1Id", -1},
        {"sessionUpdate", 10},                {"sessionUpdatf", -1},                  {"sessionupdate", -1},
        {"parentToolUseId", 11},              {"parentToolUseIe", -1},                {"qarentToolUseId", -1},
        {"parentToolVseId", -1},              {"abcdefghijklmnop", 12},               {"abcdefghXjklmnop", -1},
        {"abcdefghijklmnoq", -1},             {"automaticApprovalCategory", 13},      {"automaticApprovalCategorz", -1},
        {"automaticApprovaLCategory", -1},    {"", -1},           {"statuses", -1},   {"contents", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(table.slot(c.key), c.slot) << c.key;
}

// Length counts as well as content: "dif" and "diffs" both fail against "diff", and so does a
// change of case.
TEST(IsWord, ComparesTheWholeWord) {
    EXPECT_TRUE(isWord("diff", "diff"));
    EXPECT_FALSE(isWord("dif", "diff"));
    EXPECT_FALSE(isWord("diffs", "diff"));
    EXPECT_FALSE(isWord("dIff", "diff"));
    EXPECT_TRUE(isWord("terminalId", "terminalId"));
    EXPECT_FALSE(isWord("terminalIdx", "terminalId"));
}

}  // namespace
}  // namespace velto::kit::detail
