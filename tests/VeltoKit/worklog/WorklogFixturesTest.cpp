/*
 * Replays the stored worklog inputs through the fuzz target's own function.
 */
#include <gtest/gtest.h>

#include "fuzz/WorklogFuzzInput.h"
#include "tests/support/Fixtures.h"

namespace {

TEST(WorklogFixtures, FoldAndWordEveryInput) { velto::test::replayFixtures("worklog", velto::fuzz::runWorklogInput); }

}  // namespace
