/*
 * Replays the "markdown" fixtures through the fuzz target's entry point as an ordinary test.
 */
#include <gtest/gtest.h>

#include "fuzz/MarkdownFuzzInput.h"
#include "tests/support/Fixtures.h"

namespace {

TEST(MarkdownFixtures, ReadEveryInputInItsPieces) { velto::test::replayFixtures("markdown", velto::fuzz::runMarkdownInput); }

}  // namespace
