/*
 * Builds session updates for tests by writing their JSON and having the worklog helper turn it
 * into an `AcpUpdate`. Message and thought text is escaped first, so it may hold quotes and line
 * breaks. Tool ids, paths and statuses go in as they are and must not contain quotes or
 * backslashes.
 */
#pragma once
// Session updates for the chat models' tests.

#include <string>
#include <string_view>

#include "tests/VeltoKit/worklog/WorklogTesting.h"

namespace velto::kit::test {

// Escapes quotes, backslashes and newlines only. Other control characters, such as tabs, pass
// unchanged and are not valid inside a JSON string.
inline std::string jsonText(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            // Skips the append below, which would add the raw newline after its escape.
            continue;
        }
        out += c;
    }
    return out;
}

inline AcpUpdate chunk(std::string_view text) {
    return velto::test::worklog::update(R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":")" +
                                        jsonText(text) + R"("}})");
}
inline AcpUpdate thought(std::string_view text) {
    return velto::test::worklog::update(R"({"sessionUpdate":"agent_thought_chunk","content":{"type":"text","text":")" +
                                        jsonText(text) + R"("}})");
}
inline AcpUpdate readTool(std::string_view id) {
    return velto::test::worklog::update(R"({"sessionUpdate":"tool_call","toolCallId":")" + std::string(id) +
                                        R"(","kind":"read","title":"Read"})");
}
inline AcpUpdate edit(std::string_view id, std::string_view path, std::string_view status = "in_progress") {
    return velto::test::worklog::update(R"({"sessionUpdate":"tool_call","toolCallId":")" + std::string(id) +
                                        R"(","kind":"edit","status":")" + std::string(status) +
                                        R"(","locations":[{"path":")" + std::string(path) + R"("}]})");
}

}  // namespace velto::kit::test
