/*
 * Checks the filter that turns raw failure text into a sentence fit for the user. Each case
 * compares the whole result: plain sentences come back tidied, some technical words are dropped
 * from an otherwise plain sentence, and the rest is replaced by one fixed fallback. A second test
 * looks only for leftovers of secrets, whatever sentence comes out.
 */
#include <gtest/gtest.h>

#include "VeltoKit/setup/FirstRunSetup.h"

using velto::kit::setup::FirstRunSetup;

namespace {

std::string repeat(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

}  // namespace

TEST(SafeFailure, PlainSentencesPassAndTechnicalOnesFallBack) {
    const std::string fallback(FirstRunSetup::failedFallback);
    // 17 characters, then 123 that are two code points each but one character as the user sees it.
    const std::string at140 = "Plain words here " + repeat("e\u0301", 123);
    // The first line that isn't blank is used, gets a capital and ends in a full stop. "The
    // download was cut short! Try again later" keeps its first sentence, with the mark turned into
    // a full stop. The fallback must come back unchanged, so filtering twice does no harm.
    struct Case {
        std::optional<std::string> text;
        std::string safe;
    } cases[] = {
        {std::nullopt, fallback},
        {"", fallback},
        {" \t\r\n\u2028 ", fallback},
        {"\n   could not reach the network right now  \nsecond line", "Could not reach the network right now."},
        {"Couldn't read the settings for /Users/pat/.velto/config", fallback},
        {"Couldn't read the settings for ~/Library/Velto", fallback},
        {"Couldn't finish setting up the", "Couldn't finish setting up the."},
        {"Couldn't download from https://x.example.org/a.tgz", fallback},
        {"Could not sign in with vk_abcdef123 right now", "Could not sign in with right now."},
        {"The server stopped answering", fallback},
        {"The Helper is not there", fallback},
        {"Something went wrong in {setup}", fallback},
        {"The value came back as 0x1f here", fallback},
        {"Could not find $HOME anywhere", fallback},
        {"Open Velto Connect and try once more", fallback},
        {"Node: the error stack is long", fallback},
        {"Too short", fallback},
        {"The download was cut short! Try again later", "The download was cut short."},
        {"Setup stopped! Then more text came", fallback},
        {"Update failed: disk is full.", "Update failed: disk is full."},
        {"The copy of setup.json didn't finish in time", "The copy of didn't finish in time."},
        {"Couldn't save the file ()", "Couldn't save the file."},
        {at140, "Plain words here " + repeat("e\u0301", 123) + "."},
        {at140 + "e", fallback},
        {fallback, fallback},
    };
    for (const auto& c : cases) {
        std::optional<std::string_view> text;
        // The view borrows from c.text, which outlives the call. A missing text stays missing here
        // and does not turn into an empty view.
        if (c.text) text = *c.text;
        EXPECT_EQ(FirstRunSetup::safeFailure(text), c.safe) << c.text.value_or("(none)");
    }
}

TEST(SafeFailure, SecretsNeverShow) {
    auto safe = FirstRunSetup::safeFailure("Signing in failed because password=hunter2hunter2 was refused today");
    EXPECT_EQ(safe.find("hunter2"), std::string::npos) << safe;
    auto token = FirstRunSetup::safeFailure("Sign in refused for ab_ABCDEFGH12345678 and nobody else");
    EXPECT_EQ(token.find("ABCDEFGH"), std::string::npos) << token;
}
