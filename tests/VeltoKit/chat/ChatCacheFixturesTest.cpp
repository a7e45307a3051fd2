#include <gtest/gtest.h>

#include "fuzz/ChatCacheFuzzInput.h"
#include "tests/support/Fixtures.h"

namespace {

TEST(ChatCacheFixtures, EveryKeptFileReadsOrNotAndWritesBackTheSame) {
    velto::test::replayFixtures("chat_cache", velto::fuzz::runChatCacheInput);
    // The whole file reads whole, so its round trip above was tried.
    auto read = velto::kit::ChatCache::decode(
        velto::test::readWholeFile(velto::test::sourceDir() / "tests/fixtures/chat_cache/whole-file"));
    ASSERT_TRUE(read);
    ASSERT_TRUE(*read);
    ASSERT_EQ((*read)->threads.size(), 1u);
    EXPECT_EQ((*read)->threads[0].messages.size(), 2u);
    EXPECT_EQ((*read)->threads[0].messages[1].updates.size(), 3u);
}

}  // namespace
