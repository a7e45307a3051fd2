/*
 * Checks the display names made from project ids.
 */
#include <gtest/gtest.h>

#include "VeltoKit/foundation/ProjectName.h"

namespace velto::kit {
namespace {

TEST(ProjectNameTest, NamesFromIds) {
    // The last path part is split at "-" and "_", and each word's first letter is raised with the
    // rest kept: "cAmp" gives "CAmp". Some words have fixed spellings, and "///" comes back
    // unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"work/my-ai_tool/", "My AI Tool"},
        {"IOS-app", "iOS App"},
        {"myAPI", "MyAPI"},
        {"imagegen", "Image Generator"},
        {"", ""},
        {"///", "///"},
        {"a/b/", "B"},
        {"-_-", ""},
        {"foo--bar", "Foo Bar"},
        {"ESPN-live", "ESPN Live"},
        {"\u00DFtra\u00DFe", "SStra\u00DFe"},
        {"\u00E9t\u00E9-cAmp", "\u00C9t\u00E9 CAmp"},
        {"tv_3D", "TV 3D"},
    };
    for (const auto& [id, name] : cases) EXPECT_EQ(projectName(id), name) << id;
}

}  // namespace
}  // namespace velto::kit
