#include <filesystem>

#include <gtest/gtest.h>

#include "fuzz/ArchiveFuzzInput.h"
#include "tests/support/TempDir.h"

namespace velto {
namespace {

// Inputs the release archive fuzzer was started from or found, replayed on every test run.
TEST(ArchiveFixtures, EveryInputKeepsItsPromises) {
    const auto folder = test::sourceDir() / "tests/fixtures/archive";
    ASSERT_TRUE(std::filesystem::exists(folder));
    test::TempDir dir;
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string bytes = test::readWholeFile(entry.path());
        EXPECT_EQ(fuzz::runArchiveInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), dir / "scratch"),
                  "")
            << entry.path();
        ++count;
    }
    EXPECT_GT(count, 0u);
}

}  // namespace
}  // namespace velto
