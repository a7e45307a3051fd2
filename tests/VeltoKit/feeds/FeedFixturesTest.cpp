#include <gtest/gtest.h>

#include "fuzz/FeedsFuzzInput.h"
#include "tests/support/Fixtures.h"

namespace velto {
namespace {

TEST(FeedFixtures, EveryRecordInputKeepsTheFeedsPromises) { test::replayFixtures("records", fuzz::runFeedsInput); }

}  // namespace
}  // namespace velto
