/*
 * Hands runConnectInput to the fixture replayer under the name "connect", so the fuzz entry point
 * also runs as an ordinary test.
 */
#include <gtest/gtest.h>

#include "fuzz/ConnectFuzzInput.h"
#include "tests/support/Fixtures.h"

namespace velto {
namespace {

TEST(ConnectFixtures, EveryInputKeepsItsPromises) { test::replayFixtures("connect", fuzz::runConnectInput); }

}  // namespace
}  // namespace velto
