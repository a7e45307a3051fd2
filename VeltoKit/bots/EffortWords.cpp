/*
 * Words an effort value from a fixed table, and hands values outside it to the routines' wording
 * together with the caller's name.
 */
#include "VeltoKit/bots/EffortWords.h"

#include "Platform/foundation/Text.h"
#include "VeltoKit/library/LibraryText.h"
#include "VeltoKit/routines/RoutineChoices.h"

namespace velto::kit {
namespace {

// Expects lower case, which both callers see to, so "HIGH" gives "Thinks hard". The short form
// differs only for medium and for max or ultra.
std::optional<std::string> known(const std::string& lower, bool shortForm) {
    if (lower == "none") return "Doesn't think extra";
    if (lower == "minimal" || lower == "low") return "Thinks a little";
    if (lower == "medium") return shortForm ? "Thinks some" : "Thinks a medium amount";
    if (lower == "high") return "Thinks hard";
    if (lower == "xhigh") return "Thinks very hard";
    if (lower == "max" || lower == "ultra") return shortForm ? "Thinks to the max" : "Thinks as hard as it can";
    return std::nullopt;
}

}  // namespace

std::string EffortWords::plain(std::string_view value, const std::optional<std::string>& name) {
    if (auto words = known(platform::lowercased(value), false)) return *words;
    // The value goes on as it was given, not lowered.
    return RoutineChoices::effortWords(value, name);
}

std::string EffortWords::shortWords(std::string_view value, const std::optional<std::string>& name) {
    if (auto words = known(platform::lowercased(value), true)) return *words;
    return RoutineChoices::effortWords(value, name);
}

}  // namespace velto::kit
