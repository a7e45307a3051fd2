#include <gtest/gtest.h>

#include "fuzz/ToDoFuzzInput.h"
#include "tests/support/Fixtures.h"

namespace velto::kit {
namespace {

TEST(ToDoFixtures, EveryInputKeepsItsPromises) { velto::test::replayFixtures("todo", fuzz::runToDoInput); }

}  // namespace
}  // namespace velto::kit
