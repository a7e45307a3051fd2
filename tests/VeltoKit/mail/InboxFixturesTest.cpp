/*
 * Replays the stored inbox fixtures through the fuzz function as one ordinary test.
 */
#include <gtest/gtest.h>

#include "fuzz/InboxFuzzInput.h"
#include "tests/support/Fixtures.h"

namespace velto::kit {
namespace {

TEST(InboxFixtures, EveryInputKeepsItsPromises) { velto::test::replayFixtures("inbox", fuzz::runInboxInput); }

}  // namespace
}  // namespace velto::kit
