/*
 * Replays the stored chat_text fixtures through the fuzz entry point, as an ordinary test.
 */
#include <gtest/gtest.h>

#include "fuzz/ChatTextFuzzInput.h"
#include "tests/support/Fixtures.h"

namespace velto::kit {
namespace {

TEST(ChatTextFixtures, EveryInputKeepsItsPromises) { velto::test::replayFixtures("chat_text", fuzz::runChatTextInput); }

}  // namespace
}  // namespace velto::kit
