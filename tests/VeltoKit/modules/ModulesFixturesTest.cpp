/*
 * Replays the fixtures named "modules" through the fuzz input runner as an ordinary test.
 */
#include <gtest/gtest.h>

#include "fuzz/ModulesFuzzInput.h"
#include "tests/support/Fixtures.h"

namespace velto {
namespace {

TEST(ModulesFixtures, EveryInputKeepsItsPromises) { test::replayFixtures("modules", fuzz::runModulesInput); }

}  // namespace
}  // namespace velto
