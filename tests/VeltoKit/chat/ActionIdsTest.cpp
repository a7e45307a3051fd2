/*
 * Checks how an action's client id is reused when the same action is pressed again. A press looks
 * up its key in a map of ids, makes an id if there is none, and sends the call with it. The entry
 * stays after a failure where the hub may have seen the call and goes after a success or a plain
 * refusal. The rig owns the map and records the ids sent, so a test compares two presses by
 * comparing the entries of `used`.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/RunOnLoop.h"
#include "VeltoKit/chat/ActionIds.h"

using namespace velto::kit;
using velto::platform::Done;
using velto::platform::Result;

namespace {

struct IdsRig {
    std::map<std::string, std::string> ids;
    int made = 0;
    std::vector<std::string> used;

    ActionIdsOf of() {
        // Gives out a pointer into the rig, so the rig has to outlive the call that uses it.
        return [this] { return &ids; };
    }
    // Runs one whole press that ends in `failure`, or in success when there is none. New ids count
    // up from "id-1", so a repeated id can only come from the map.
    Result<Done, HubFailure> press(const std::string& key, std::optional<HubFailure> failure) {
        return velto::test::runToEnd(withActionId(
            of(), key, [this] { return "id-" + std::to_string(++made); },
            [this, failure](std::string clientId) -> velto::platform::Awaitable<Result<Done, HubFailure>> {
                used.push_back(clientId);
                if (failure) co_return *failure;
                co_return Done{};
            }));
    }
};

// After "unreachable" both presses send id-1. After a 4xx the first id is dropped, so the second
// press sends id-2.
TEST(ActionIds, KeptWhileTheHubMayHaveSeenItNewOtherwise) {
    struct Case {
        const char* name;
        std::optional<HubFailure> first;
        bool sameNext;
    };
    const std::vector<Case> cases = {
        {"a 5xx", HubFailure(HubError::failing("Busy.")), true},
        {"unreachable", HubFailure(HubError::unreachable()), true},
        {"a gateway", HubFailure(HubError::gateway()), true},
        {"a 4xx", HubFailure(HubError::server("No such question.")), false},
        {"refused", HubFailure(HubError::refused()), false},
        {"not joined", HubFailure(HubError::notJoined()), false},
        {"success", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IdsRig rig;
        EXPECT_EQ(static_cast<bool>(rig.press("answer c1 r1 yes", c.first)), !c.first.has_value());
        (void)rig.press("answer c1 r1 yes", std::nullopt);
        ASSERT_EQ(rig.used.size(), 2u);
        EXPECT_EQ(rig.used[0] == rig.used[1], c.sameNext);
        EXPECT_TRUE(rig.ids.empty());  // the second press went through
    }
    // Keys are apart.
    IdsRig rig;
    (void)rig.press("stop c1 m1", HubFailure(HubError::unreachable()));
    (void)rig.press("stop c1 m2", std::nullopt);
    EXPECT_NE(rig.used[0], rig.used[1]);
    // The success of m2 clears only its own key, so the id for m1 is still there for a retry.
    EXPECT_EQ(rig.ids.count("stop c1 m1"), 1u);
}

// The second press runs inside the first one's call. The id has to be stored before the call goes
// out, or the inner press would make id-2. The inner press also finishes first and clears the
// entry, so the outer one ends with its key already gone.
TEST(ActionIds, ASecondTapWhileTheFirstWaitsSendsTheSameId) {
    IdsRig rig;
    auto tapTwice = withActionId(
        rig.of(), "acknowledge card-1", [&] { return "id-" + std::to_string(++rig.made); },
        [&](std::string clientId) -> velto::platform::Awaitable<Result<Done, HubFailure>> {
            rig.used.push_back(clientId);
            (void)rig.press("acknowledge card-1", std::nullopt);  // the second tap, while this call waits
            co_return Done{};
        });
    EXPECT_TRUE(velto::test::runToEnd(std::move(tapTwice)));
    ASSERT_EQ(rig.used.size(), 2u);
    EXPECT_EQ(rig.used[0], rig.used[1]);
    EXPECT_TRUE(rig.ids.empty());
}

}  // namespace
