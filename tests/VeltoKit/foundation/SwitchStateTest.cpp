/*
 * Checks how switch states and hunks are read. The enum isn't a record by itself, so a small
 * holder record carries it through the decoder.
 */
#include <gtest/gtest.h>

#include "VeltoKit/foundation/SwitchState.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"

namespace velto::kit {
namespace {

struct StateHolder {
    std::optional<SwitchState> state;
    static StateHolder read(const platform::json::Obj& o) { return StateHolder{o.optional<SwitchState>("state")}; }
};

TEST(SwitchState, WordsAndHunks) {
    EXPECT_EQ(switchStateFromRaw("done"), SwitchState::done);
    EXPECT_EQ(switchStateFromRaw("partly"), std::nullopt);
    // The raw lookup returns nothing for "partly", but a field holding the same word reads as
    // unknown. A value that isn't a string fails the record instead.
    EXPECT_EQ(test::mustRead<StateHolder>(R"({"state":"partly"})").state, SwitchState::unknown);
    EXPECT_EQ(test::mustRead<StateHolder>(R"({"state":"failed"})").state, SwitchState::failed);
    EXPECT_FALSE(test::read<StateHolder>(R"({"state":1})"));
    EXPECT_EQ(test::mustRead<SwitchHunk>(R"({"line":4,"removed":["a"],"added":["b","c"]})"),
              (SwitchHunk{4, {"a"}, {"b", "c"}}));
    // Both lists are required even when empty, and each element must be a string.
    EXPECT_FALSE(test::read<SwitchHunk>(R"({"line":4,"removed":[]})"));
    EXPECT_FALSE(test::read<SwitchHunk>(R"({"line":4,"removed":[1],"added":[]})"));
}

}  // namespace
}  // namespace velto::kit
