/*
 * Turns lines of JSON into the updates and tool facts that tests start from. The other helpers all
 * go through updates(), so an unreadable line is reported there.
 */
#pragma once
// Session updates for tests, written as the hub sends them: one JSON object a line.

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/foundation/Json.h"
#include "VeltoKit/foundation/AcpUpdate.h"
#include "VeltoKit/worklog/ToolStep.h"
#include "tests/support/TempDir.h"

namespace velto::test::worklog {

// Blank lines are skipped. A line that can't be decoded fails the test but not the reading, so the
// lines after it still arrive.
inline std::vector<kit::AcpUpdate> updates(std::string_view lines) {
    std::vector<kit::AcpUpdate> out;
    std::size_t from = 0;
    while (from < lines.size()) {
        std::size_t nl = lines.find('\n', from);
        // The last line needs no line break; from then passes the end and the loop stops.
        if (nl == std::string_view::npos) nl = lines.size();
        std::string_view line = lines.substr(from, nl - from);
        from = nl + 1;
        if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
        auto u = platform::json::decodeWith<kit::AcpUpdate>(line, [](const platform::json::Obj& o) { return kit::AcpUpdate::read(o); });
        EXPECT_TRUE(u.ok()) << line;
        if (u) out.push_back(std::move(u.value()));
    }
    return out;
}

inline kit::AcpUpdate update(std::string_view line) {
    auto u = updates(line);
    EXPECT_EQ(u.size(), 1u) << line;
    // With no update, at() throws instead of reading past the end.
    return u.at(0);
}

inline std::vector<kit::AcpUpdate> fixture(std::string_view name) {
    const std::string bytes = readWholeFile(sourceDir() / "tests/fixtures/worklog" / name);
    // Without this, an empty fixture would pass as a list of no updates.
    EXPECT_FALSE(bytes.empty()) << name;
    return updates(bytes);
}

// The facts of one call after all the lines.
inline kit::ToolFacts facts(std::string_view lines) {
    kit::ToolFacts f("c1", 1);
    for (const auto& u : updates(lines)) f.merge(u);
    return f;
}

}  // namespace velto::test::worklog
