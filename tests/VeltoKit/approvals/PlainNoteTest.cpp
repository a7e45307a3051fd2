/*
 * Checks how technical text is cut down for reading: plainNote() shortens hashes, paths and branch
 * names, and PlainJobLine reduces a job description to a line without machinery words. Small
 * tables pin the wording and the length limits. The last test sends texts of about a megabyte
 * through both, and through the feed wording that quotes a failure's detail, to see that they
 * still give their result.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "VeltoKit/approvals/PlainFeedText.h"
#include "VeltoKit/approvals/PlainJobLine.h"
#include "VeltoKit/approvals/PlainNote.h"

namespace velto::kit {
namespace {

using Text = std::optional<std::string>;

// A hash is a run of 7 to 40 lower-case hex characters holding both a digit and a letter, so
// "abcdefab", "1234567" and "A1B2C3D" stay. A path with no leading "/", "~" or dots is shortened
// only if its last part has an extension, or if it follows the word branch. Spaces and marks left
// at the ends go last: "ab12cd,a1b2c3d" loses its hash, then the comma.
TEST(PlainNote, ShortensTechnicalLines) {
    const std::pair<const char*, Text> cases[] = {
        {"fixed in a1b2c3d", "fixed in"},
        {"fixed in 0123456789abcdef0123456789abcdef01234567 today", "fixed in today"},
        {"keeps A1B2C3D and abcdefab and 1234567", "keeps A1B2C3D and abcdefab and 1234567"},
        {"a1b2c3 is too short", "a1b2c3 is too short"},
        {"ab12cd,a1b2c3d", "ab12cd"},
        {"1a2b3c4 x", "x"},
        {"  a1b2c3d4e5; -- \u00B7 ", std::nullopt},
        {"", std::nullopt},
        {"wrote ~/a/b.txt", "wrote b.txt"},
        {"ran ./x and ../y", "ran x and y"},
        {"see /usr/local/bin/tool.", "see tool"},
        {"edited src/app/main.cpp", "edited main.cpp"},
        {"src/app/README stays", "src/app/README stays"},
        {"merged branches feature/x/y", "merged branches y"},
        {"on Branch  team/fix-1", "on Branch fix-1"},
        {"Committed it, COMMITTED again; uncommitted stays", "Saved it, Saved again; uncommitted stays"},
        {"a  \t b\n\nc", "a b c"},
        {"- : done, ", "done"},
        {"Committed 9f8e7d6c to branch feature/login in ~/code/app/src/main.swift.",
         "Saved to branch login in main.swift"},
    };
    for (const auto& [text, note] : cases) EXPECT_EQ(plainNote(text), note) << text;
}

TEST(PlainJobLine, MachineryIsDroppedFromTheLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"Runs launchctl kickstart, so the helper restarts, every hour",
         "The helper restarts, every hour"},
        {"sudo sfltool reset; so logins stay tidy", "Logins stay tidy"},
        {"Loads x.PLIST, so\u00e9t\u00e9 starts", "So\u00e9t\u00e9 starts"},
        {"so \u00e9t\u00e9 begins, via osascript", "\u00c9t\u00e9 begins"},
        {"sudo launchctl load, osascript -e x", "sudo launchctl load, osascript -e x"},
        // Letters beyond ASCII neither hide a word nor lower-case into one.
        {"Runs \u00E9SUDO\u00E9 x, so it works", "It works"},
        {"pl\u0130st stays, so does a\u212Aeep", "pl\u0130st stays, so does a\u212Aeep"},
        // A separator at either end splits; marks with no space after them don't.
        {"; so it runs via sudo", ""},
        {"Syncs photos (every hour. ", "Syncs photos (every hour. "},
        {"sudo a,b;c.d (e", "sudo a,b;c.d (e"},
    };
    for (const auto& [description, line] : cases) EXPECT_EQ(PlainJobLine::line(description), line) << description;

    // No limit applies once the machinery is gone.
    const std::string long_(150, 'w');
    // The result is 302 characters long, 150 + 2 + 150, far more than a line gets when nothing was
    // dropped.
    EXPECT_EQ(PlainJobLine::line("launchd job, " + long_ + ", " + long_), "W" + long_.substr(1) + ", " + long_);
}

// Whole sentences are kept while they fit in 110 characters; when the first alone is too long,
// whole clauses are kept instead. With the 80 letters the clauses come to 13 + 2 + 12 + 2 + 80 =
// 109, and ", end" would make 114. A closing full stop is dropped once, so "Twice.." keeps one.
TEST(PlainJobLine, SentencesAndClausesFitTheLongest) {
    const std::string sixty(60, 's');
    const std::string fortyEight(48, 'f');
    const std::string eighty(80, 'e');
    const std::string oneTwenty(120, 'x');
    const std::string threeHundred(300, 'n');
    const std::pair<std::string, std::string> cases[] = {
        {"Backs up the hub. Keeps 7 copies. Sends a report.", "Backs up the hub. Keeps 7 copies. Sends a report"},
        {"Checks it. Twice..", "Checks it. Twice."},
        // 60 + 2 + 48 = 110 fits; one more piece does not.
        {sixty + ". " + fortyEight + ". more", sixty + ". " + fortyEight},
        {sixty + ". " + fortyEight + "x. more", sixty},
        // A first sentence longer than the limit takes the clause road, and its first clause stays whole.
        {oneTwenty + ". after", oneTwenty + ". after"},
        {oneTwenty + ", after", oneTwenty},
        {"Cleans caches, rotates logs, " + eighty + ", end", "Cleans caches, rotates logs, " + eighty},
        {"Syncs photos (every hour, then waits", "Syncs photos"},
        {"Syncs (a) photos (every hour", "Syncs (a) photos"},
        // Only the last opening one is cut off.
        {"Syncs (a) photos (every hour, (daily)", "Syncs (a) photos (every hour,"},
        {threeHundred, threeHundred},
        {threeHundred + " (unclosed", threeHundred},
        {"", ""},
    };
    for (const auto& [description, line] : cases) EXPECT_EQ(PlainJobLine::line(description), line) << description;
    // The size filter leaves out the 120-letter first sentences, whose first clause is kept whole
    // although it is over the limit. The rows that remain are ASCII, so bytes and characters
    // agree.
    for (const auto& [description, line] : cases)
        if (description.find(". ") != std::string::npos && description.size() < 120)
            EXPECT_LE(PlainJobLine::line(description).size(), PlainJobLine::longest) << description;

    // Accented letters count once each.
    std::string accented;
    // Two runs of 54 accented letters and a separator make 110 characters, just fitting, though
    // they take 326 bytes.
    for (int i = 0; i < 54; ++i) accented += "e\u0301";
    EXPECT_EQ(PlainJobLine::line(accented + ". " + accented + ". z"), accented + ". " + accented);

    // Leading spaces and tabs go, as does the space before the cut, but the line break stays: only
    // spaces and tabs are trimmed.
    EXPECT_EQ(PlainJobLine::dropUnclosedParenthesis(" \t(x) keep\n (cut"), "(x) keep\n");
    EXPECT_EQ(PlainJobLine::dropUnclosedParenthesis("a (b)"), "a (b)");
}

TEST(PlainNote, HugeTextsGiveTheirResult) {
    std::string slashes;
    for (int i = 0; i < 512 * 1024; ++i) slashes += "a/";
    std::string hex(1 << 20, 'a');
    // Every third character becomes a digit, so the run has both digits and letters and only its
    // length keeps it from being a hash.
    for (std::size_t i = 0; i < hex.size(); i += 3) hex[i] = '7';

    // Compared whole, so that a failure doesn't print a megabyte.
    EXPECT_TRUE(plainNote(slashes) == slashes);
    EXPECT_TRUE(plainNote(hex) == hex);
    // Cut to 40 characters, the same run is a hash and disappears, and the long path shrinks to
    // its file name.
    EXPECT_EQ(plainNote(hex.substr(0, 40) + " " + slashes + "x.txt"), "x.txt");
    // Dropping the first "a" leaves text that starts with a slash, which makes a path under "~".
    EXPECT_EQ(plainNote("~" + slashes.substr(1) + "end"), "end");
    EXPECT_EQ(plainNote("on branch " + slashes + "last"), "on branch last");

    FeedEntry failed;
    failed.kind = FeedKind::failed;
    failed.why = "Bo";
    // Both details are far over ninety characters, so the explanation omits them while the
    // technical detail still returns them whole. As job lines they are a single clause, which is
    // kept at whatever length.
    for (const auto& detail : {slashes, hex}) {
        failed.detail = detail;
        EXPECT_TRUE(technicalDetail(failed) == detail);
        EXPECT_EQ(plainExplanation(failed),
                  "Bo stopped with an error before it could reply, so that message has no answer.");
        EXPECT_TRUE(PlainJobLine::line(detail) == detail);
    }
}

}  // namespace
}  // namespace velto::kit
