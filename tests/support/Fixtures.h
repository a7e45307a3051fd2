#pragma once
// Inputs a fuzz target was started from or found, kept under tests/fixtures/<folder> and replayed on every
// test run through the same code the target runs.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace velto::test {

// `run` gives the first broken promise for an input, or empty.
template <class Run>
void replayFixtures(std::string_view folder, Run run) {
    const auto dir = sourceDir() / "tests/fixtures" / folder;
    ASSERT_TRUE(std::filesystem::exists(dir)) << dir;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string bytes = readWholeFile(entry.path());
        ASSERT_FALSE(bytes.empty()) << entry.path();
        EXPECT_EQ(run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "") << entry.path();
    }
}

}  // namespace velto::test
