#include <filesystem>

#include <gtest/gtest.h>

#include "fuzz/PlistFuzzInput.h"
#include "tests/support/TempDir.h"

namespace velto {
namespace {

// Inputs the property-list fuzzer was started from or found, replayed on every test run.
TEST(PlistFixtures, EveryInputKeepsItsPromises) {
    const auto folder = test::sourceDir() / "tests/fixtures/plist";
    ASSERT_TRUE(std::filesystem::exists(folder));
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string bytes = test::readWholeFile(entry.path());
        EXPECT_EQ(fuzz::runPlistInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "")
            << entry.path();
        ++count;
    }
    EXPECT_GT(count, 0u);
}

}  // namespace
}  // namespace velto
