#pragma once
// The small text rules step lines are worded with: verb forms, lock words, tried routes and their
// verdicts, host, connector, skill and helper names, cuts and first lines, and loose JSON values.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VeltoKit/foundation/AcpUpdateParts.h"
#include "VeltoKit/foundation/VeltoCard.h"
#include "VeltoKit/worklog/StepRecords.h"
#include "VeltoKit/worklog/ToolStep.h"

namespace velto::kit::Steps {

struct Verb {
    std::string_view base;
    std::string_view past;
    std::string_view ing;
};
extern const std::array<Verb, 49> verbs;

// Verb forms.
std::optional<std::string> baseVerb(std::string_view word);
std::string liveWords(std::string_view finished);
std::string couldntWords(std::string_view finished);
std::string lockWordsOf(const ToolStep& step, StepKind kind);
std::string lockPhrase(std::string_view finished, std::string_view otherwise);

// Tried routes.
AttemptVerdict verdictOf(std::string_view text);
std::optional<Attempt> attemptOf(std::string_view piece);
std::optional<VeltoCard::Chip> routeChip(const std::vector<Attempt>& attempts);
std::string ordinal(int64_t n);

// Names.
std::optional<std::string> hostOf(const std::optional<std::string>& address);
bool readsOnly(std::string_view action);
std::optional<std::pair<std::string, std::string>> connectorParts(const ToolStep& step);
std::string toolWords(std::string_view name);
std::vector<VeltoCard::Chip> toolChips(const std::vector<std::string>& names);
std::vector<VeltoCard::Chip> nameChips(const std::vector<std::string>& names);
std::optional<std::string> skillName(const std::optional<std::string>& text);
std::optional<std::string> helperName(const std::optional<std::string>& text);
int64_t resultCount(std::string_view text);

// Text.
std::optional<std::string> cut(const std::optional<std::string>& text, std::size_t n);
std::optional<std::string> firstLine(const std::optional<std::string>& text);
std::string unfenced(std::string_view text);
std::optional<std::string> firstSentence(const std::optional<std::string>& text);
std::vector<std::string> pieces(std::string_view text);
std::vector<std::string> nameParts(std::string_view text);
std::vector<std::string> keysBesidesBot(const std::map<std::string, AcpToolCard::Value>& args);

// Loose JSON values.
std::optional<std::string> stringValue(const AcpToolCard::Value* value);
std::optional<bool> boolValue(const AcpToolCard::Value* value);
std::optional<double> doubleValue(const AcpToolCard::Value* value);

// Splits at single blanks: two blanks in a row give an empty word.
std::vector<std::string> blankWords(std::string_view text);
std::string joinWords(const std::vector<std::string>& words, std::size_t from = 0);

}  // namespace velto::kit::Steps
