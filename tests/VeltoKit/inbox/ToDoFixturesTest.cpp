#include <gtest/gtest.h>

#include "fuzz/TasksFuzzInput.h"
#include "fuzz/ToDoFuzzInput.h"
#include "tests/support/Fixtures.h"

namespace velto::kit {
namespace {

TEST(ToDoFixtures, EveryInputKeepsItsPromises) { velto::test::replayFixtures("todo", fuzz::runToDoInput); }

TEST(ToDoFixtures, EveryRecordInputKeepsTheTaskAndInboxPromises) {
    velto::test::replayFixtures("records", fuzz::runTasksInput);
}

}  // namespace
}  // namespace velto::kit
