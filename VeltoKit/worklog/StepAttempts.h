#pragma once
// The routes a tool reports it tried, read from its output and summed up in one line, and the answers a
// turn's approval checks show.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VeltoKit/foundation/AcpUpdateParts.h"
#include "VeltoKit/foundation/VeltoCard.h"
#include "VeltoKit/worklog/StepRecords.h"
#include "VeltoKit/worklog/ToolStep.h"

namespace velto::kit::Steps {

// A text read as one JSON value (a bare string, number or literal included); none when it doesn't read.
std::optional<AcpToolCard::Value> jsonOf(std::string_view text);

// At most 12, in the order given; none when the text reports no routes.
std::optional<std::vector<Attempt>> attemptsOf(std::string_view output);
// "3 routes tried, 2nd worked".
std::string attemptsLine(const std::vector<Attempt>& attempts);

// The answer chip of each approval the turn's finished checks show answered, by approval id.
std::map<std::string, VeltoCard::Chip> approvalAnswers(const std::vector<ToolStep>& steps);
std::optional<VeltoCard::Chip> approvalChip(const std::optional<std::string>& approvalId,
                                            const std::map<std::string, VeltoCard::Chip>& answers,
                                            const StepContext& context);

// A JSON number as words: whole numbers as digits, others in their shortest form; locale-free.
std::string numberWords(double value);

}  // namespace velto::kit::Steps
