/*
 * Turns values from a hub tool call into pieces of a step's wording: "#/" links, chips and short
 * phrases. Raw JSON values are first read as a string, bool or number, and one that doesn't fit
 * comes back as nullopt or an empty list, so a caller can leave that piece out. The functions keep
 * no state between calls, and every link that carries a value passes it through linkValue.
 */
#include "VeltoKit/worklog/HubToolWords.h"

#include "Platform/foundation/PercentEncoding.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/foundation/ProjectName.h"
#include "VeltoKit/foundation/UpperFirst.h"
#include "VeltoKit/worklog/StepAttempts.h"
#include "VeltoKit/worklog/StepText.h"
#include "VeltoKit/worklog/WorkRegex.h"

namespace velto::kit::Steps {

// An "&", "=" or "#" in a value would otherwise end the query parameter it is put in: "a&b"
// becomes "a%26b".
std::string linkValue(std::string_view text) { return platform::percentEncoded(text, "-_.!~*'()"); }

std::string routineLink(const std::optional<std::string>& id) {
    return id ? "#/routines?routine=" + linkValue(*id) : "#/routines";
}

std::string taskLink(const std::optional<std::string>& id) { return id ? "#/tasks?task=" + linkValue(*id) : "#/tasks"; }

std::optional<std::string> botLink(const JsonValue* value) {
    auto bot = stringValue(value);
    if (!bot) return std::nullopt;
    return "#/bots?bot=" + linkValue(*bot);
}

std::string skillLink(std::string_view name) { return "#/library?section=skills&skill=" + linkValue(name); }

// The id is encoded too: a "/", "?" or "#" in it would otherwise change what the link opens.
std::string chatLink(std::string_view id) { return "#/chat/" + linkValue(id); }

std::optional<VeltoCard::Chip> projectChip(const JsonValue* value) {
    auto project = stringValue(value);
    if (!project) return std::nullopt;
    return VeltoCard::Chip{projectName(*project), std::nullopt};
}

VeltoCard::Chip outcomeChip(std::string_view outcome) {
    if (outcome == "running") return {"Running", std::nullopt};
    // Every outcome but "running" and "failed" gets the ok tone, unknown words included.
    return {upperFirst(outcome), outcome == "failed" ? CardTone::bad : CardTone::ok};
}

VeltoCard::Chip checkChip(std::string_view word, const std::optional<std::string>& outcome) {
    // The reverse default of outcomeChip: only "works" is ok, so a missing outcome warns too.
    return {std::string(word), outcome == "works" ? CardTone::ok : CardTone::warn};
}

std::optional<std::string> triggerWords(const std::map<std::string, JsonValue>& trigger, const StepContext& context) {
    auto kind = trigger.find("kind");
    // The kind must be a string, and when is tested here because the context may come without it.
    if (kind == trigger.end() || !std::holds_alternative<std::string>(kind->second.value) || !context.when) return std::nullopt;
    return context.when(trigger);
}

std::vector<std::string> botList(const JsonValue* value) {
    if (!value) return {};
    if (const auto* list = std::get_if<JsonValue::Array>(&value->value)) {
        std::vector<std::string> out;
        // Items that are not strings are skipped, so the result can be shorter than the list.
        for (const auto& e : *list)
            if (auto t = stringValue(&e)) out.push_back(*t);
        return out;
    }
    if (auto t = stringValue(value)) return {*t};
    return {};
}

std::string namesWords(const std::vector<std::string>& names) {
    switch (names.size()) {
    case 0: return {};
    case 1: return names[0];
    case 2: return names[0] + " and " + names[1];
    case 3: return names[0] + ", " + names[1] + " and " + names[2];
    // Reached from four names on, so the count is at least 2: five names give the first two "and 3
    // more".
    default: return names[0] + ", " + names[1] + " and " + std::to_string(names.size() - 2) + " more";
    }
}

std::string settingWords(std::string_view key) {
    // Only the part after the last dot is worded: "chat.autoReply" becomes "autoReply", then "auto
    // reply", and the capital comes last.
    if (auto dot = key.rfind('.'); dot != std::string_view::npos) key = key.substr(dot + 1);
    std::string s(key);
    if (!s.empty()) s[0] = platform::asciiLower(s[0]);
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        // Looks at the last byte written, not read; a capital after a digit or a sign gets no
        // space and keeps its case.
        if (i > 0 && c >= 'A' && c <= 'Z' && !out.empty() && out.back() >= 'a' && out.back() <= 'z') {
            out += ' ';
            out += platform::asciiLower(c);
        } else {
            out += c;
        }
    }
    return upperFirst(out);
}

std::optional<std::string> valueWords(const JsonValue* value) {
    if (auto b = boolValue(value)) return *b ? "On" : "Off";
    if (auto d = doubleValue(value)) return numberWords(*d);
    if (auto t = stringValue(value)) return cut(t, 40);
    return std::nullopt;
}

std::string actionWords(std::string_view action) {
    auto parts = nameParts(action);
    // The first part of the name that is a known verb wins, whatever its place in the verbs table.
    // Its past form moves to the front and the other parts follow in their order and case.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string lower = platform::lowercased(parts[i]);
        for (const auto& v : verbs) {
            if (v.base != lower) continue;
            std::vector<std::string> words{std::string(v.past)};
            for (std::size_t j = 0; j < parts.size(); ++j)
                if (j != i) words.push_back(parts[j]);
            return joinWords(words);
        }
    }
    // No part is a known verb, so the name is worded like that of any tool.
    return toolWords(action);
}

}  // namespace velto::kit::Steps
