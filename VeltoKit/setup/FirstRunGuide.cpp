/*
 * Keeps the guided steps as one table indexed by the enum's value, from which their words and
 * stored names are read. A stored raw word comes back through restore and fromRaw, and next walks
 * the enum until the phone step.
 */
#include "VeltoKit/setup/FirstRunGuide.h"

namespace velto::kit::setup {

namespace {

struct GuideWords {
    std::string_view raw, title, line;
};

// Rows stand in enum order, because rawValue, title and line index by value with no check.
// Changing a raw word makes fromRaw miss a position stored under the old one.
constexpr std::array<GuideWords, 5> guideWords{{
    {"running", "This Mac is set up", "Next, sign in to the provider your bot will use."},
    {"providers", "Sign in to a provider", "Choose one provider. You can add more later."},
    {"bot", "Name your first bot", "Give your bot a name and choose what you want it to do."},
    {"test", "Try your first chat", "Send this message to see a reply in Velto."},
    {"phone", "Link your iPhone", "Open this chat and answer requests from your iPhone."},
}};

}  // namespace

const std::array<FirstRunGuide, 5> FirstRunGuide::allCases{running, providers, bot, test, phone};

std::string_view FirstRunGuide::rawValue() const { return guideWords[value].raw; }
std::string_view FirstRunGuide::title() const { return guideWords[value].title; }
std::string_view FirstRunGuide::line() const { return guideWords[value].line; }

std::string FirstRunGuide::stepWords() const {
    // The phone step stays out of the count: test has value 3, so it reads "Step 4 of 4".
    if (value == phone) return "Optional";
    return "Step " + std::to_string(number()) + " of 4";
}

std::optional<FirstRunGuide> FirstRunGuide::next() const {
    if (value == phone) return std::nullopt;
    return FirstRunGuide(static_cast<Value>(value + 1));
}

std::optional<FirstRunGuide> FirstRunGuide::fromRaw(std::string_view text) {
    for (auto step : allCases)
        if (step.rawValue() == text) return step;
    return std::nullopt;
}

std::optional<FirstRunGuide> FirstRunGuide::restore(std::optional<std::string_view> stored) {
    return stored ? fromRaw(*stored) : std::nullopt;
}

}  // namespace velto::kit::setup
