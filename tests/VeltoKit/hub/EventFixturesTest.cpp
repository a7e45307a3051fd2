/*
 * Runs the events fuzz input over the stored fixtures named events.
 */
#include <gtest/gtest.h>

#include "fuzz/EventsFuzzInput.h"
#include "tests/support/Fixtures.h"

namespace velto {
namespace {

TEST(EventFixtures, EveryInputKeepsItsPromises) { test::replayFixtures("events", fuzz::runEventsInput); }

}  // namespace
}  // namespace velto
