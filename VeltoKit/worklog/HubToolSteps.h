#pragma once
// The wording of a call of the hub's own tool: what the bot did, in plain words with chips and a link.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VeltoKit/foundation/VeltoCard.h"
#include "VeltoKit/worklog/StepRecords.h"
#include "VeltoKit/worklog/ToolStep.h"

namespace velto::kit::Steps {

struct Draft {
    std::string icon;
    std::string lead;
    std::optional<std::string> name;
    std::optional<std::string> tail;
    std::vector<VeltoCard::Chip> chips;
    std::optional<std::string> href;
    std::optional<std::string> note;
    std::optional<std::string> kind;

    bool operator==(const Draft&) const = default;
};

// Finished titles of actions whose name reads badly in words, by the action as the call names it.
const std::map<std::string, std::string, std::less<>>& doneTitles();

// None for calls that only read, for plan and task calls, and for calls of other tools.
std::optional<Draft> draft(const ToolStep& step, const StepContext& context);

}  // namespace velto::kit::Steps
