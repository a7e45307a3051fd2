/*
 * Checks that a library item gets its category from whole words in its name, then in its
 * description, and falls back to "Other"; a second test covers the order in which categories are
 * listed.
 */
#include "VeltoKit/devices/LibraryCategories.h"

#include <gtest/gtest.h>

namespace velto::kit {
namespace {

TEST(LibraryCategories, TheNameFirstThenTheDescription) {
    // "Notes" settles its category although its description speaks of the web; "Helper" matches
    // nothing, so its description decides, in any case of letters. "Happy" doesn't count as "app".
    // An accented letter ends a word here, so "caféwebé" still holds "web".
    struct Case {
        const char* name;
        const char* description;
        const char* category;
    } cases[] = {
        {"Bank sync", "", "Money"},
        {"Notes", "Searches the web", "Files and notes"},
        {"Photos", "", "Pictures and video"},
        {"Apps", "", "Computer and apps"},
        {"Happy helper", "", "Other"},
        {"Git-sync", "", "Code and building"},
        {"Helper", "Sends EMAIL for you", "Messages and people"},
        {"3D printer", "", "Home and media"},
        {"Boxes", "", "Other"},
        {"Taxes", "search taxes", "Web and research"},
        {"caféwebé", "", "Web and research"},
        {"cafébank", "", "Money"},
        {"", "", "Other"},
        {"a.b*c(", "[unclosed", "Other"},
        // A word inside a longer one doesn't stand there, and the table's order beats the text's.
        {"bigbank banks", "", "Money"},
        {"Banking", "", "Other"},
        {"tvs3d", "", "Other"},
        {"Slack photos", "", "Pictures and video"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LibraryCategories::category(c.name, c.description), c.category) << c.name << " / " << c.description;
}

TEST(LibraryCategories, OrderKeepsKnownTitlesOnceInTableOrder) {
    // Gardening isn't a known title and is dropped, and the second Money is merged with the first.
    EXPECT_EQ(LibraryCategories::categoryOrder({"Other", "Money", "Gardening", "Money"}),
              (std::vector<std::string>{"Money", "Other"}));
    // The extra title is "Other", which has no entry in the table.
    EXPECT_EQ(LibraryCategories::order().size(), LibraryCategories::all().size() + 1);
    EXPECT_EQ(LibraryCategories::order().back(), "Other");
    EXPECT_EQ(LibraryCategories::categoryOrder(LibraryCategories::order()), LibraryCategories::order());
}

}  // namespace
}  // namespace velto::kit
