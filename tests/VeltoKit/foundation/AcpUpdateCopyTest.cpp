#include "VeltoKit/foundation/AcpUpdate.h"

#include <gtest/gtest.h>

#include <utility>

#include "tests/VeltoKit/foundation/RecordTesting.h"

namespace velto::kit {
namespace {

using test::mustRead;
using test::written;

AcpUpdate acpUpdate(std::string_view body) { return mustRead<AcpUpdate>(body); }

// Fields few updates carry live apart from the common ones; copies, moves and comparison must still
// see every field.
constexpr const char* kRare = R"({"sessionUpdate":"x","name":"Bash","query":"q","output":"o","used":5,
    "plain":"p","approved":false,"entries":[{"content":"c","status":"done"}],"lasts":{"chat":"1h"},
    "card":{"action":"open"},"inlineUntil":"2024-05-01T11:00:00.000Z","rawInput":{"query":"q","url":"u"}})";

TEST(AcpUpdateCopy, CopiesKeepTheFieldsFewUpdatesCarry) {
    const AcpUpdate original = acpUpdate(kRare);
    AcpUpdate copy = original;
    EXPECT_EQ(copy, original);
    EXPECT_EQ(copy.name(), "Bash");
    EXPECT_EQ(copy.url(), "u");
    EXPECT_EQ(copy.approved(), false);
    EXPECT_EQ(copy.entries().size(), 1u);
    EXPECT_EQ(written(copy), written(original));

    AcpUpdate assigned = acpUpdate(R"({"sessionUpdate":"y","output":"other"})");
    assigned = original;
    EXPECT_EQ(assigned, original);
    EXPECT_EQ(assigned.output(), "o");

    AcpUpdate moved = std::move(copy);
    EXPECT_EQ(moved, original);
    // Assigning an update without any of them clears them.
    assigned = acpUpdate(R"({"sessionUpdate":"x"})");
    EXPECT_FALSE(assigned.name() || assigned.output() || assigned.used() || assigned.lasts());
    EXPECT_TRUE(assigned.entries().empty());
}

TEST(AcpUpdateCopy, EqualityLooksAtEveryField) {
    EXPECT_EQ(acpUpdate(kRare), acpUpdate(kRare));
    EXPECT_NE(acpUpdate(R"({"sessionUpdate":"x","name":"a"})"), acpUpdate(R"({"sessionUpdate":"x","name":"b"})"));
    EXPECT_NE(acpUpdate(R"({"sessionUpdate":"x","name":"a"})"), acpUpdate(R"({"sessionUpdate":"x"})"));
    EXPECT_NE(acpUpdate(R"({"sessionUpdate":"x","used":1})"), acpUpdate(R"({"sessionUpdate":"x","size":1})"));
    // A field present with a value that reads as none is the same as the field left out.
    EXPECT_EQ(acpUpdate(R"({"sessionUpdate":"x","plain":"","name":7})"), acpUpdate(R"({"sessionUpdate":"x"})"));
}

}  // namespace
}  // namespace velto::kit
