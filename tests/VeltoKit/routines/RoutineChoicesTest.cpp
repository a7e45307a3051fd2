#include "VeltoKit/routines/RoutineChoices.h"

#include <gtest/gtest.h>

namespace velto::kit {
namespace {

TEST(RoutineChoices, EffortWords) {
    struct Case {
        std::string value;
        std::optional<std::string> name;
        std::string words;
    };
    const Case cases[] = {
        {"HIGH", "Whatever", "High effort"}, {"none", std::nullopt, "No extra thinking"},
        {"xhigh", std::nullopt, "Extra high effort"}, {"MAX", std::nullopt, "Max effort"},
        {"turbo", "Turbo effort", "Turbo effort"}, {"turbo", std::nullopt, "Turbo effort"},
        {"turbo", "thinking hard", "Thinking hard effort"}, {"x", "EFFORTLESS", "EFFORTLESS"},
        {"", std::nullopt, " effort"},
    };
    for (const auto& c : cases) EXPECT_EQ(RoutineChoices::effortWords(c.value, c.name, "en_US"), c.words) << c.value;
}

}  // namespace
}  // namespace velto::kit
