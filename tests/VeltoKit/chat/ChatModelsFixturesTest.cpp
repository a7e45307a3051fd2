/*
 * Runs the stored chat model inputs through the fuzz function as a normal test.
 */
#include <gtest/gtest.h>

#include "fuzz/ChatModelsFuzzInput.h"
#include "tests/support/Fixtures.h"

namespace {

TEST(ChatModelsFixtures, EveryInputKeepsItsPromises) {
    velto::test::replayFixtures("chat_models", velto::fuzz::runChatModelsInput);
}

}  // namespace
