#include <filesystem>

#include <gtest/gtest.h>

#include "fuzz/RecordsFuzzInput.h"
#include "tests/support/TempDir.h"

namespace velto {
namespace {

// Inputs the record fuzzer was started from or found, replayed on every test run.
TEST(RecordFixtures, EveryInputKeepsItsPromises) {
    const auto folder = test::sourceDir() / "tests/fixtures/records";
    ASSERT_TRUE(std::filesystem::exists(folder));
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string bytes = test::readWholeFile(entry.path());
        ASSERT_FALSE(bytes.empty()) << entry.path();
        EXPECT_EQ(fuzz::runRecordsInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "")
            << entry.path();
    }
}

}  // namespace
}  // namespace velto
