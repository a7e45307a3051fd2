/*
 * Replays the kept sample files through the fuzzing entry point, then decodes some by name to pin
 * down what is read and what is refused.
 */
#include <gtest/gtest.h>

#include "fuzz/UnsentFuzzInput.h"
#include "tests/support/Fixtures.h"

namespace {

TEST(UnsentFixtures, EveryKeptListReadsOrNotAndWritesBackTheSame) {
    velto::test::replayFixtures("unsent", velto::fuzz::runUnsentInput);
    auto fixture = [](const char* name) {
        return velto::test::readWholeFile(velto::test::sourceDir() / "tests/fixtures/unsent" / name);
    };
    auto whole = velto::kit::UnsentFiles::decode(fixture("whole-file"));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->drafts.size(), 2u);
    EXPECT_EQ(whole->outbox.at(0).group->title, "T");
    EXPECT_EQ(whole->projectDrafts.size(), 1u);
    // Any of these makes the whole decode fail; no partial contents come back.
    for (const char* bad : {"empty-object", "cut-short", "both-route-keys", "stage-sent"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(velto::kit::UnsentFiles::decode(fixture(bad)));
    }
    // A route listed twice does not spoil the file: the first draft wins.
    auto twice = velto::kit::UnsentFiles::decode(fixture("route-twice"));
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->drafts.at(velto::kit::Route::chat("c")).text, "first");
}

}  // namespace
