/*
 * Replays the "routines" fixtures through the fuzz target's own function as an ordinary test.
 */
#include <gtest/gtest.h>

#include "fuzz/RoutinesFuzzInput.h"
#include "tests/support/Fixtures.h"

namespace {

TEST(RoutinesFixtures, ReadTimeAndSwitchEveryInput) { velto::test::replayFixtures("routines", velto::fuzz::runRoutinesInput); }

}  // namespace
