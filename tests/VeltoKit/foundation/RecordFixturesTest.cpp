/*
 * Replays the "records" fixtures through the function that the fuzz input header declares.
 */
#include <gtest/gtest.h>

#include "fuzz/RecordsFuzzInput.h"
#include "tests/support/Fixtures.h"

namespace velto {
namespace {

TEST(RecordFixtures, EveryInputKeepsItsPromises) { test::replayFixtures("records", fuzz::runRecordsInput); }

}  // namespace
}  // namespace velto
