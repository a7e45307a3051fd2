/*
 * Turns the checks of a provider's test into list lines and the test's status into a verdict.
 * `TestLine::of` picks the text for each check and uses `looksTechnical` to keep a message about
 * commands or paths out of it, leaving that message to the detail.
 */
#include "VeltoConnect/providers/TestLine.h"

#include <algorithm>
#include <cctype>

#include "Platform/foundation/Text.h"
#include "VeltoConnect/providers/SetupStep.h"

namespace velto::connect {

bool looksTechnical(std::string_view message) {
    const std::string lower = platform::asciiLowercased(message);
    // Matches anywhere in the lowercased message, so a single slash is enough: "and/or" counts as
    // technical.
    for (std::string_view mark : {"curl", "npm", "~/", ".json", "adapter", "install -g", "/", "acp"})
        if (lower.find(mark) != std::string::npos) return true;
    return isBareErrorCode(message);
}

TestLine TestLine::of(const ConnectState::Test::Check& check) {
    TestLine line;
    // A level other than "error" and "warn", even an unknown one, reads as fine.
    line.level = check.level == "error" ? Level::problem : check.level == "warn" ? Level::warn : Level::fine;
    line.detail = check.detail ? *check.detail : check.hint ? check.message + "\n" + *check.hint : check.message;
    // A message that comes with a hint isn't used as the text, however plainly it reads; the
    // detail holds both, the hint on a line of its own.
    if (check.words) line.text = *check.words;
    else if (!check.hint && !looksTechnical(check.message)) line.text = check.message;
    else line.text = line.level == Level::fine ? "This check passed." : "This needs a look, and Details says what.";
    if (line.detail == line.text) line.detail.reset();
    return line;
}

std::vector<TestLine> TestLine::lines(const ConnectState::Test& test) {
    std::vector<TestLine> out;
    for (const auto& check : test.checks) out.push_back(of(check));
    return out;
}

std::string testWord(std::string_view name, std::string_view status) {
    if (status == "pass") return "Ready";
    if (status == "warn") return "Ready, with one thing to look at";
    if (status == "fail") return std::string(name) + " isn't ready on this computer yet.";
    return "Not sure yet";
}

}  // namespace velto::connect
