/*
 * Replays the "records" fixtures through the projects fuzz function, as an ordinary test.
 */
#include <gtest/gtest.h>

#include "fuzz/ProjectsFuzzInput.h"
#include "tests/support/Fixtures.h"

namespace velto {
namespace {

TEST(ProjectsFixtures, EveryInputKeepsItsPromises) { test::replayFixtures("records", fuzz::runProjectsInput); }

}  // namespace
}  // namespace velto
