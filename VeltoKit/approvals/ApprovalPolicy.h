#pragma once
// The hub's approval policy as "approval.policy" reports it: categories with their usual, locked and
// per-mode verdicts, the named modes, the hub-wide and per-bot mode settings, the user's rules and the
// public repositories a push asks about first; plus the rules that turn a wish into a setting's value.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <asio/awaitable.hpp>

#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/approvals/ApprovalRule.h"
#include "VeltoKit/connection/HubFailure.h"

namespace velto::kit {

class HubAPI;

enum class PolicyVerdict { ask, allow };
std::string_view rawValue(PolicyVerdict verdict);
std::optional<PolicyVerdict> policyVerdictFromRaw(std::string_view text);

struct PolicyCategory {
    std::string id;
    std::string name;
    std::string help;
    PolicyVerdict usual = PolicyVerdict::ask;  // "default"
    std::string settingKey;
    PolicyVerdict effective = PolicyVerdict::ask;
    bool locked = false;
    std::map<std::string, PolicyVerdict> byMode;

    // Locked unless the hub says otherwise.
    static const std::set<std::string, std::less<>>& alwaysAsk();
    static PolicyCategory make(std::string id, std::string name, std::string help, PolicyVerdict usual,
                               std::optional<std::string> settingKey, std::optional<PolicyVerdict> effective,
                               std::optional<bool> locked, std::map<std::string, PolicyVerdict> byMode);
    static PolicyCategory read(const platform::json::Obj& o);

    PolicyVerdict verdict(std::string_view mode) const;
    bool asks(std::string_view setting, std::string_view mode) const;
    bool asks(std::string_view setting) const;
    std::string settingValue(bool asks, std::string_view mode) const;
    std::string settingValue(bool asks) const;
    // A locked category always reads as asking, with "always".
    std::string ruleSentence(bool asks, std::optional<std::string_view> bot = std::nullopt,
                             std::optional<std::string_view> project = std::nullopt) const;

    bool operator==(const PolicyCategory&) const = default;
};

struct ApprovalMode {
    struct Verdict {
        std::string id;
        std::string name;
        PolicyVerdict verdict = PolicyVerdict::ask;
        static Verdict read(const platform::json::Obj& o);
        bool operator==(const Verdict&) const = default;
    };

    std::string id;
    std::string name;
    std::string help;
    std::vector<Verdict> categories;
    std::vector<std::string> actionsAsk;

    static constexpr std::string_view autonomous = "autonomous";
    static ApprovalMode read(const platform::json::Obj& o);
    bool operator==(const ApprovalMode&) const = default;
};

struct HubApprovalMode {
    std::string settingKey = "approvals.mode";
    std::string value;
    std::string default_ = "autonomous";  // "default"

    static HubApprovalMode read(const platform::json::Obj& o);
    bool operator==(const HubApprovalMode&) const = default;
};

struct BotApprovalMode {
    std::string bot;
    std::string name;
    std::string scope;
    std::string settingKey;
    std::string setting;
    std::string effective;

    static BotApprovalMode make(std::string bot, std::string name, std::optional<std::string> scope,
                                std::string settingKey, std::string setting, std::string effective);
    static BotApprovalMode read(const platform::json::Obj& o);
    const std::string& id() const { return bot; }
    bool followsHub() const { return setting == "default"; }
    bool operator==(const BotApprovalMode&) const = default;
};

struct ApprovalPolicy {
    std::vector<PolicyCategory> categories;
    std::optional<HubApprovalMode> mode;
    std::vector<ApprovalMode> modes;
    std::vector<BotApprovalMode> bots;
    // Absent when the hub sent no "rules"; a null or unreadable list is empty.
    std::optional<std::vector<ApprovalRule>> rules;

    static constexpr std::string_view followHub = "default";
    static ApprovalPolicy read(const platform::json::Obj& o);

    std::vector<PolicyCategory> sensitive() const;
    std::vector<PolicyCategory> routine() const;
    std::string hubMode() const;
    // The first mode with the id.
    const ApprovalMode* modeNamed(std::string_view id) const;
    std::string help(std::string_view modeId) const;

    bool operator==(const ApprovalPolicy&) const = default;
};

asio::awaitable<platform::Result<ApprovalPolicy, HubFailure>> approvalPolicy(HubAPI& hub);

namespace PublicRepos {
inline constexpr std::string_view key = "approvals.publicRepos";
// Split at white space and commas; repeats ignoring case dropped, the first spelling kept.
std::vector<std::string> names(std::string_view text);
std::string saved(std::string_view text);
std::string line(std::string_view text);
}  // namespace PublicRepos

}  // namespace velto::kit
