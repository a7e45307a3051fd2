/*
 * Reads approval rules and add replies from JSON, sends the hub calls that add and remove a rule,
 * and builds the English sentences about rules and policy categories. The wire words come from
 * rawValue and are read back by ruleKindFromRaw, so the two must stay in step. The sentence code
 * needs no hub: it works from a fixed phrase table and its arguments.
 */
#include "VeltoKit/approvals/ApprovalRule.h"

#include <map>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubActionAs.h"

namespace velto::kit {

std::string_view rawValue(RuleKind kind) { return kind == RuleKind::ask ? "ask" : "allow"; }

// Matches exactly and with case, so "Ask" gives nullopt; whether that is an error is left to the
// caller.
std::optional<RuleKind> ruleKindFromRaw(std::string_view text) {
    if (text == "allow") return RuleKind::allow;
    if (text == "ask") return RuleKind::ask;
    return std::nullopt;
}

ApprovalRule ApprovalRule::read(const platform::json::Obj& o) {
    ApprovalRule r;
    r.id = o.required<std::string>("id");
    auto kind = ruleKindFromRaw(o.need("kind").stringView());
    // The next line dereferences kind without another check, so it relies on fail not coming back.
    if (!kind) o.fail(platform::json::DecodeError::Kind::corrupted, "Not a rule kind.");
    r.kind = *kind;
    r.text = o.required<std::string>("text");
    r.at = o.required<std::string>("at");
    return r;
}

ApprovalRuleAdded ApprovalRuleAdded::read(const platform::json::Obj& o) {
    // The two flags fall back to false when the reply lacks them, while the rule itself has to be
    // there.
    return ApprovalRuleAdded{o.required<ApprovalRule>("rule"), o.lenient<bool>("changed", false),
                             o.lenient<bool>("already", false)};
}

namespace {
// Gives actionAs a type to decode into that looks at nothing in the reply, so the reply's shape
// can't turn a removal into a failure.
struct RuleRemoved {
    static RuleRemoved read(const platform::json::Val&) { return {}; }
};
}  // namespace

// The coroutine holds hub by reference, so hub must outlive the awaited call; text is its own copy
// and is moved into the request.
asio::awaitable<platform::Result<ApprovalRuleAdded, HubFailure>> addApprovalRule(HubAPI& hub, RuleKind kind,
                                                                                  std::string text) {
    auto input = platform::json::Ordered::object();
    input["kind"] = std::string(rawValue(kind));
    input["text"] = std::move(text);
    co_return co_await hub.actionAs<ApprovalRuleAdded>("approval.rule.add", std::move(input));
}

asio::awaitable<platform::Result<platform::Done, HubFailure>> removeApprovalRule(HubAPI& hub, std::string id) {
    auto input = platform::json::Ordered::object();
    input["id"] = std::move(id);
    auto reply = co_await hub.actionAs<RuleRemoved>("approval.rule.remove", std::move(input));
    if (!reply) co_return reply.error();
    co_return platform::Done{};
}

// Gives the label for the screen, "Ask first", not the wire word "ask" of rawValue. The
// unqualified ask and allow are this namespace's text constants.
std::string_view YourRuleWords::kind(RuleKind kind) { return kind == RuleKind::ask ? ask : allow; }

// An ask rule with the text "new contacts" gives: Paused by your Ask first rule: “new contacts”.
std::string YourRuleWords::pausedBy(const ApprovalRule& rule) {
    return "Paused by your " + std::string(kind(rule.kind)) + " rule: \u201C" + rule.text + "\u201D";
}

namespace {

// The two forms fit different sentences: asking follows "ask you before", allowing follows "can".
struct Phrases {
    std::string_view asking;
    std::string_view allowing;
};

const std::map<std::string_view, Phrases>& phraseTable() {
    static const std::map<std::string_view, Phrases> table{
        {"money", {"spending or sending money", "spend or send money"}},
        {"messages", {"sending any message or email", "send messages and email"}},
        {"applying", {"applying or submitting anything for you", "apply or submit things for you"}},
        {"posting", {"posting or publishing anything the public can see", "post or publish publicly"}},
        {"deleting", {"deleting anything for good", "delete things for good"}},
        {"pushing", {"pushing code online", "push code online"}},
        {"uploading", {"uploading files online", "upload files online"}},
        {"human",
         {"doing something only you can do, like a password, a code or a physical step",
          "carry on past a step only you can do"}},
        {"files", {"reading or changing your project files", "read and edit project files"}},
        {"installs", {"installing software or packages", "install software and packages"}},
        {"builds", {"running builds or tests", "run builds and tests"}},
        {"git", {"using Git on your repositories", "use Git to save changes and look at history"}},
        {"lookups", {"looking things up", "look things up"}},
        {"home", {"controlling your home devices", "control your home devices"}},
        {"other",
         {"anything else that looks like sending, spending, posting or deleting",
          "do anything else that isn't on this list"}},
    };
    return table;
}

// The name (or id), trimmed of spaces and tabs, its first character lower-cased.
std::string fallbackPhrase(std::string_view category, std::optional<std::string_view> name) {
    std::string out(platform::trimSpacesAndTabs(name.value_or(category)));
    if (out.empty()) return out;
    // Takes a whole grapheme, not a byte, so an accented first letter is lowered in one piece. The
    // rest is cut by the original's size, as the lowered form may have another length.
    std::string_view first = platform::graphemePrefix(out, 1);
    std::string lowered = platform::lowercased(first);
    return lowered + out.substr(first.size());
}

}  // namespace

// With "money", asks and locked set, bot "Scout" and project "Site": "Scout always asks you before
// spending or sending money in the Site project." With "git", asks unset and no bot or project:
// "Bots can use Git to save changes and look at history without asking." locked has no effect
// unless asks is set.
std::string RuleWords::sentence(std::string_view category, std::optional<std::string_view> name, bool asks, bool locked,
                                std::optional<std::string_view> bot, std::optional<std::string_view> project) {
    const auto& table = phraseTable();
    auto found = table.find(category);
    std::string projectPart = project ? " in the " + std::string(*project) + " project" : std::string();
    std::string out(bot ? *bot : std::string_view("Bots"));
    if (asks) {
        out += ' ';
        if (locked) out += "always ";
        out += bot ? "asks" : "ask";
        out += " you before ";
        out += found != table.end() ? std::string(found->second.asking) : fallbackPhrase(category, name);
        out += projectPart;
        out += '.';
    } else {
        out += " can ";
        out += found != table.end() ? std::string(found->second.allowing) : "go ahead with " + fallbackPhrase(category, name);
        out += projectPart;
        out += " without asking.";
    }
    return out;
}

}  // namespace velto::kit
