#include <gtest/gtest.h>

#include "fuzz/HttpReplyFuzzInput.h"
#include "tests/support/Fixtures.h"

namespace velto {
namespace {

TEST(HttpReplyFixtures, EveryInputKeepsItsPromises) { test::replayFixtures("http_reply", fuzz::runHttpReplyInput); }

}  // namespace
}  // namespace velto
