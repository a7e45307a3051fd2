/*
 * Declares stateless helpers that read one value each and return a finished link, chip or phrase.
 * An optional result is empty when the value can't be worded, and callers must check it before
 * use.
 */
#pragma once
// In-app links, chips and words for calls of the hub's own tool.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VeltoKit/foundation/AcpUpdateParts.h"
#include "VeltoKit/foundation/VeltoCard.h"
#include "VeltoKit/worklog/StepRecords.h"

namespace velto::kit::Steps {

using JsonValue = AcpToolCard::Value;

// Percent-encodes all but A-Z, a-z, 0-9 and - _ . ! ~ * ' ( ).
std::string linkValue(std::string_view text);
// Without an id this is the bare "#/routines"; taskLink likewise falls back to "#/tasks".
std::string routineLink(const std::optional<std::string>& id);
std::string taskLink(const std::optional<std::string>& id);
// Has no such fallback: a value that doesn't read as a string gives no link.
std::optional<std::string> botLink(const JsonValue* value);
std::string skillLink(std::string_view name);
std::string chatLink(std::string_view id);

std::optional<VeltoCard::Chip> projectChip(const JsonValue* value);
VeltoCard::Chip outcomeChip(std::string_view outcome);
VeltoCard::Chip checkChip(std::string_view word, const std::optional<std::string>& outcome);

std::optional<std::string> triggerWords(const std::map<std::string, JsonValue>& trigger, const StepContext& context);
// Accepts a single string as well as a list, keeping order and duplicates.
std::vector<std::string> botList(const JsonValue* value);
std::string namesWords(const std::vector<std::string>& names);
std::string settingWords(std::string_view key);
std::optional<std::string> valueWords(const JsonValue* value);
std::string actionWords(std::string_view action);

}  // namespace velto::kit::Steps
