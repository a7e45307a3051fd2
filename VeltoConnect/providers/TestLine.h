#pragma once
// One check of a provider's last test as a line of a list, and the test's one-line verdict.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VeltoConnect/connect/ConnectState.h"

namespace velto::connect {

struct TestLine {
    enum class Level { fine, warn, problem };

    Level level = Level::fine;
    std::string text;
    std::optional<std::string> detail;

    // The check's own words, else its message when it reads plainly, else a sentence of its level; the
    // technical text goes to the detail unless it says the same.
    static TestLine of(const ConnectState::Test::Check& check);
    static std::vector<TestLine> lines(const ConnectState::Test& test);

    bool operator==(const TestLine&) const = default;
};

// "Ready", "Ready, with one thing to look at", "<name> isn't ready on this computer yet." or "Not sure yet".
std::string testWord(std::string_view name, std::string_view status);

// A message that names commands, paths, files or adapters, or is a bare code.
bool looksTechnical(std::string_view message);

}  // namespace velto::connect
