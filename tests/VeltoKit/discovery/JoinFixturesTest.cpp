/*
 * Runs the "join" fixtures through the fuzz runner runJoinInput as an ordinary test.
 */
#include <gtest/gtest.h>

#include "fuzz/JoinFuzzInput.h"
#include "tests/support/Fixtures.h"

namespace velto {
namespace {

TEST(JoinFixtures, EveryInputKeepsItsPromises) { test::replayFixtures("join", fuzz::runJoinInput); }

}  // namespace
}  // namespace velto
