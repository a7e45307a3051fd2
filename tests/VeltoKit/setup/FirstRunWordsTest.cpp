/*
 * Pins the fixed wording and step order of the first-run guide and set-up screens. Steps are
 * turned into words and numbers, and stored names back into steps. The full word list is checked
 * by size and by position, so adding, removing or moving a phrase means updating the expected
 * numbers here.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "VeltoKit/setup/FirstRunGuide.h"
#include "VeltoKit/setup/FirstRunSetup.h"
#include "VeltoKit/setup/FirstRunTest.h"

using namespace velto::kit::setup;

TEST(FirstRunGuide, StepsAndRestore) {
    EXPECT_EQ(FirstRunGuide(FirstRunGuide::running).stepWords(), "Step 1 of 4");
    EXPECT_EQ(FirstRunGuide(FirstRunGuide::test).stepWords(), "Step 4 of 4");
    EXPECT_EQ(FirstRunGuide(FirstRunGuide::phone).stepWords(), "Optional");
    // The phone step is fifth yet stays out of the "of 4" count: its words say Optional, and
    // next() has nothing after it.
    EXPECT_EQ(FirstRunGuide(FirstRunGuide::phone).number(), 5);
    EXPECT_EQ(FirstRunGuide(FirstRunGuide::test).next(), FirstRunGuide::phone);
    EXPECT_FALSE(FirstRunGuide(FirstRunGuide::phone).next());
    EXPECT_EQ(FirstRunGuide::restore("providers"), FirstRunGuide::providers);
    for (std::optional<std::string_view> stored : {std::optional<std::string_view>(), std::optional<std::string_view>(""),
                                                   std::optional<std::string_view>("Bot")})
        EXPECT_FALSE(FirstRunGuide::restore(stored));
}

TEST(FirstRunSetup, Words) {
    EXPECT_EQ(FirstRunSetup::buttonTitle(false), FirstRunSetup::start);
    EXPECT_EQ(FirstRunSetup::buttonTitle(true), "Try again");
    EXPECT_EQ(FirstRunSetup::JoinSheet::all().size(), 10u);
    // The three escaped bytes are the UTF-8 form of U+203A, the angle mark between the two menu
    // names.
    EXPECT_EQ(FirstRunSetup::JoinSheet::whereToFind, "On that Velto, open Devices \xE2\x80\xBA Add a device.");
    EXPECT_EQ(velto::kit::NotConnectedYet::sentence, FirstRunSetup::sentence);
    EXPECT_EQ(FirstRunSetup::startLink(), "velto-connect://start");

    const auto& words = FirstRunSetup::allWords();
    ASSERT_EQ(words.size(), 39u);
    EXPECT_EQ(std::count(words.begin(), words.end(), "Try again"), 1);
    EXPECT_EQ(words.front(), "Welcome to Velto");
    EXPECT_EQ(words[9], "Connect to an existing Velto");
    EXPECT_EQ(words[19], "Getting started");
    EXPECT_EQ(words[24], "Step 1 of 4");
    EXPECT_EQ(words[27], "Step 2 of 4");
    EXPECT_EQ(words.back(), FirstRunTest::prompt);
}
