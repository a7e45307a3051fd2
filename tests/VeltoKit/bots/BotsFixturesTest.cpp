/*
 * Runs the bots fuzz input function over the stored bots fixtures.
 */
#include <gtest/gtest.h>

#include "fuzz/BotsFuzzInput.h"
#include "tests/support/Fixtures.h"

namespace {

TEST(BotsFixtures, ReadFillAndNameEveryInput) { velto::test::replayFixtures("bots", velto::fuzz::runBotsInput); }

}  // namespace
