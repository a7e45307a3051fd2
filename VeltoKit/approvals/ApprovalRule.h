#pragma once
// The user's own approval rules in plain words, the two hub calls that add and remove one, the rules
// screen's fixed texts, and the phrases that turn a policy category into a sentence.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <asio/awaitable.hpp>

#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/connection/HubFailure.h"

namespace velto::kit {

class HubAPI;

enum class RuleKind { allow, ask };
inline constexpr std::array<RuleKind, 2> allRuleKinds{RuleKind::allow, RuleKind::ask};
std::string_view rawValue(RuleKind kind);
std::optional<RuleKind> ruleKindFromRaw(std::string_view text);

struct ApprovalRule {
    std::string id;
    RuleKind kind = RuleKind::allow;
    std::string text;
    std::string at;

    // Every key required; a kind other than "allow" and "ask" fails.
    static ApprovalRule read(const platform::json::Obj& o);
    bool operator==(const ApprovalRule&) const = default;
};

struct ApprovalRuleAdded {
    ApprovalRule rule;
    bool changed = false;
    bool already = false;

    static ApprovalRuleAdded read(const platform::json::Obj& o);
    bool operator==(const ApprovalRuleAdded&) const = default;
};

// The text goes as typed.
asio::awaitable<platform::Result<ApprovalRuleAdded, HubFailure>> addApprovalRule(HubAPI& hub, RuleKind kind,
                                                                                  std::string text);
// Any reply counts as done.
asio::awaitable<platform::Result<platform::Done, HubFailure>> removeApprovalRule(HubAPI& hub, std::string id);

namespace YourRuleWords {
inline constexpr std::string_view title = "Your rules";
inline constexpr std::string_view footer =
    "A sentence that says what bots may just do, or what they ask about first. Ask first beats Allow, and "
    "spending, sending and deleting for good always ask.";
inline constexpr std::string_view how =
    "A rule fits when a bot's request has all of its main words, so keep each rule short and specific.";
inline constexpr std::string_view placeholder = "Always ask before emailing anyone new";
inline constexpr std::string_view add = "Add rule";
inline constexpr std::string_view remove = "Remove rule";
inline constexpr std::string_view allow = "Allow";
inline constexpr std::string_view ask = "Ask first";
inline constexpr std::string_view empty = "No rules yet. Write one below.";
inline constexpr std::string_view cleaned = "Links and keys were left out of the rule.";
inline constexpr std::string_view addedToAllow = "Added to your Allow rules";
inline constexpr std::array<std::string_view, 7> words{"Your rules", "Rules", "Allow", "Ask first",
                                                       "Add rule", "Remove rule", "Always ask before emailing anyone new"};
std::string_view kind(RuleKind kind);
std::string pausedBy(const ApprovalRule& rule);
}  // namespace YourRuleWords

namespace RuleWords {
std::string sentence(std::string_view category, std::optional<std::string_view> name, bool asks, bool locked,
                     std::optional<std::string_view> bot, std::optional<std::string_view> project);
}  // namespace RuleWords

}  // namespace velto::kit
