/*
 * Checks that a card survives being read from JSON and written back, and that a faulty card is
 * refused. Most tests read a literal, look at the optional parts, then compare the written form
 * with the compacted literal. Absent and empty lists must stay distinct on the way through.
 */
#include "VeltoKit/foundation/VeltoCard.h"

#include <gtest/gtest.h>

#include "tests/VeltoKit/foundation/RecordTesting.h"

namespace velto::kit {
namespace {

using test::compact;
using test::mustRead;
using test::written;

TEST(VeltoCard, RoundTripsEveryKeyInOrder) {
    constexpr const char* full = R"({"kind":"routine.result","icon":"routine","title":"Ran","subject":"Daily",
        "chips":[{"text":"ok","tone":"ok"},{"text":"plain"}],"href":"velto://x",
        "actions":[{"id":"a","label":"Open","style":"primary"},{"id":"b","label":"Skip"}]})";
    auto card = mustRead<VeltoCard>(full);
    // A chip without a tone stays without one; a filled-in default would add a key when written.
    EXPECT_EQ(card.chips->at(1).tone, std::nullopt);
    EXPECT_EQ(written(card), compact(full));
}

TEST(VeltoCard, OptionalListsKeepEmptyApartFromAbsent) {
    auto bare = mustRead<VeltoCard>(R"({"kind":"k","icon":"i","title":"t"})");
    EXPECT_FALSE(bare.subject || bare.chips || bare.href || bare.actions);
    EXPECT_EQ(written(bare), compact(R"({"kind":"k","icon":"i","title":"t"})"));
    auto empty = mustRead<VeltoCard>(R"({"kind":"k","icon":"i","title":"t","actions":[]})");
    // Stops the test here if the list is absent, since the next line dereferences it.
    ASSERT_TRUE(empty.actions);
    EXPECT_TRUE(empty.actions->empty());
    EXPECT_EQ(written(empty), compact(R"({"kind":"k","icon":"i","title":"t","actions":[]})"));
}

// Unknown tones and styles, a tone of the wrong type, and a missing label or title each make the
// read fail, rather than dropping the bad part.
TEST(VeltoCard, OneBadPartFailsTheWholeCard) {
    for (const char* bad : {R"({"kind":"k","icon":"i","title":"t","chips":[{"text":"a","tone":"great"}]})",
                            R"({"kind":"k","icon":"i","title":"t","actions":[{"id":"a","label":"A","style":"bold"}]})",
                            R"({"kind":"k","icon":"i","title":"t","actions":[{"id":"a"}]})",
                            R"({"kind":"k","icon":"i","title":"t","chips":[{"text":"a","tone":1}]})",
                            R"({"kind":"k","icon":"i"})"})
        EXPECT_FALSE(test::read<VeltoCard>(bad)) << bad;
}

TEST(VeltoCard, ChipOrderMatters) {
    auto a = mustRead<VeltoCard>(R"({"kind":"k","icon":"i","title":"t","chips":[{"text":"1"},{"text":"2"}]})");
    auto b = mustRead<VeltoCard>(R"({"kind":"k","icon":"i","title":"t","chips":[{"text":"2"},{"text":"1"}]})");
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace velto::kit
