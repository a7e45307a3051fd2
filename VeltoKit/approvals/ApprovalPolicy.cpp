/*
 * Reads the hub's approval policy and answers whether a category asks, and which setting value
 * expresses a wish. approvalPolicy fetches the reply and ApprovalPolicy::read builds the
 * categories, modes and bots from it. PolicyCategory::make settles the lock and the fallbacks
 * once, and the verdict and asks methods rely on that result. A lock outranks every setting and
 * mode. PublicRepos separately turns typed text into a list of names, the text to save and a
 * sentence about it.
 */
#include "VeltoKit/approvals/ApprovalPolicy.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Text.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubActionAs.h"

namespace velto::platform::json {
// Any text but "allow" asks; a value that isn't text fails.
template <>
struct Decode<kit::PolicyVerdict> {
    // An unfamiliar word falls on the asking side, so it can't let an action through unasked.
    static kit::PolicyVerdict read(const Val& v) {
        return v.stringView() == "allow" ? kit::PolicyVerdict::allow : kit::PolicyVerdict::ask;
    }
};
}  // namespace velto::platform::json

namespace velto::kit {

std::string_view rawValue(PolicyVerdict verdict) { return verdict == PolicyVerdict::allow ? "allow" : "ask"; }

// Stricter than the JSON decoding above: "Allow" or any other word gives none, so a caller can
// tell an unknown word from a real "ask".
std::optional<PolicyVerdict> policyVerdictFromRaw(std::string_view text) {
    if (text == "ask") return PolicyVerdict::ask;
    if (text == "allow") return PolicyVerdict::allow;
    return std::nullopt;
}

const std::set<std::string, std::less<>>& PolicyCategory::alwaysAsk() {
    static const std::set<std::string, std::less<>> ids{"money", "messages", "deleting"};
    return ids;
}

PolicyCategory PolicyCategory::make(std::string id, std::string name, std::string help, PolicyVerdict usual,
                                    std::optional<std::string> settingKey, std::optional<PolicyVerdict> effective,
                                    std::optional<bool> locked, std::map<std::string, PolicyVerdict> byMode) {
    PolicyCategory c;
    // The id is read here and for the lock below, so both must come before it is moved into the
    // category. With no key given, "money" gets "approvals.policy.money".
    c.settingKey = settingKey ? std::move(*settingKey) : "approvals.policy." + id;
    c.locked = locked ? *locked : alwaysAsk().contains(id);
    // A lock beats the reported verdict: locked with "allow" still becomes ask. Unlocked with
    // nothing reported takes the usual verdict. usual itself is stored as given, even when locked.
    c.effective = c.locked ? PolicyVerdict::ask : effective.value_or(usual);
    c.id = std::move(id);
    c.name = std::move(name);
    c.help = std::move(help);
    c.usual = usual;
    c.byMode = std::move(byMode);
    return c;
}

// Id and name are required; the other keys have fallbacks. Without "default" the usual verdict is
// ask, and make derives what is passed on as none.
PolicyCategory PolicyCategory::read(const platform::json::Obj& o) {
    auto id = o.required<std::string>("id");
    auto name = o.required<std::string>("name");
    return make(std::move(id), std::move(name), o.lenient<std::string>("help", ""),
                o.lenient<PolicyVerdict>("default", PolicyVerdict::ask), o.lenient<std::string>("settingKey"),
                o.lenient<PolicyVerdict>("effective"), o.lenient<bool>("locked"),
                o.lenient<std::map<std::string, PolicyVerdict>>("byMode", {}));
}

// The lock comes first, then the mode's own verdict, then the usual one. The stored effective
// field plays no part, so the answer holds for whichever mode is passed.
PolicyVerdict PolicyCategory::verdict(std::string_view mode) const {
    if (locked) return PolicyVerdict::ask;
    if (auto it = byMode.find(std::string(mode)); it != byMode.end()) return it->second;
    return usual;
}

// An explicit "ask" or "allow" outranks the mode; any other text, "default" included, falls
// through to it. With usual ask and a mode verdict of allow, "default" doesn't ask but "ask" does.
bool PolicyCategory::asks(std::string_view setting, std::string_view mode) const {
    if (locked || setting == "ask") return true;
    if (setting == "allow") return false;
    auto it = byMode.find(std::string(mode));
    return (it != byMode.end() ? it->second : usual) == PolicyVerdict::ask;
}

bool PolicyCategory::asks(std::string_view setting) const {
    if (locked || setting == "ask") return true;
    if (setting == "allow") return false;
    return usual == PolicyVerdict::ask;
}

// A wish that matches the mode's verdict is saved as "default", so the category keeps following
// the mode. Where the mode says allow, wishing to ask gives "ask" and wishing not to gives
// "default". For an unlocked category, asks with the same mode turns the value back into the wish.
std::string PolicyCategory::settingValue(bool wish, std::string_view mode) const {
    if ((verdict(mode) == PolicyVerdict::ask) == wish) return "default";
    return wish ? "ask" : "allow";
}

// Measured against the usual verdict, so it pairs with the one-argument asks. Where a mode differs
// from the usual verdict, the two overloads give different values for the same wish.
std::string PolicyCategory::settingValue(bool wish) const {
    if ((usual == PolicyVerdict::ask) == wish) return "default";
    return wish ? "ask" : "allow";
}

std::string PolicyCategory::ruleSentence(bool wish, std::optional<std::string_view> bot,
                                         std::optional<std::string_view> project) const {
    // The lock overrides the wish here too, so the sentence can't promise that a locked category
    // goes ahead unasked.
    return RuleWords::sentence(id, std::string_view(name), wish || locked, locked, bot, project);
}

ApprovalMode::Verdict ApprovalMode::Verdict::read(const platform::json::Obj& o) {
    return Verdict{o.required<std::string>("id"), o.required<std::string>("name"), o.required<PolicyVerdict>("verdict")};
}

ApprovalMode ApprovalMode::read(const platform::json::Obj& o) {
    ApprovalMode m;
    m.id = o.required<std::string>("id");
    m.name = o.required<std::string>("name");
    m.help = o.lenient<std::string>("help", "");
    m.categories = o.lenientList<Verdict>("categories");
    m.actionsAsk = o.lenient<std::vector<std::string>>("actionsAsk", {});
    return m;
}

HubApprovalMode HubApprovalMode::read(const platform::json::Obj& o) {
    HubApprovalMode m;
    m.settingKey = o.lenient<std::string>("settingKey", "approvals.mode");
    m.value = o.required<std::string>("value");
    m.default_ = o.lenient<std::string>("default", std::string(ApprovalMode::autonomous));
    return m;
}

BotApprovalMode BotApprovalMode::make(std::string bot, std::string name, std::optional<std::string> scope,
                                      std::string settingKey, std::string setting, std::string effective) {
    BotApprovalMode b;
    // Built from bot before the next line moves it away; a bot "a1" without a scope gets "bot:a1".
    b.scope = scope ? std::move(*scope) : "bot:" + bot;
    b.bot = std::move(bot);
    b.name = std::move(name);
    b.settingKey = std::move(settingKey);
    b.setting = std::move(setting);
    b.effective = std::move(effective);
    return b;
}

BotApprovalMode BotApprovalMode::read(const platform::json::Obj& o) {
    auto bot = o.required<std::string>("bot");
    auto effective = o.required<std::string>("effective");
    // The name falls back on the bot id, so it has to be read before the call below moves bot.
    auto name = o.lenient<std::string>("name", bot);
    return make(std::move(bot), std::move(name), o.lenient<std::string>("scope"),
                o.lenient<std::string>("settingKey", "approvals.mode"), o.lenient<std::string>("setting", "default"),
                std::move(effective));
}

ApprovalPolicy ApprovalPolicy::read(const platform::json::Obj& o) {
    ApprovalPolicy p;
    p.categories = o.lenientList<PolicyCategory>("categories");
    p.mode = o.lenient<HubApprovalMode>("mode");
    p.modes = o.lenientList<ApprovalMode>("modes");
    p.bots = o.lenientList<BotApprovalMode>("bots");
    if (o.has("rules")) p.rules = o.lenientList<ApprovalRule>("rules");
    return p;
}

// Splits by the usual verdict, not by the lock or the effective one. With routine it covers each
// category exactly once, in the hub's order, as copies.
std::vector<PolicyCategory> ApprovalPolicy::sensitive() const {
    std::vector<PolicyCategory> out;
    for (const auto& c : categories)
        if (c.usual == PolicyVerdict::ask) out.push_back(c);
    return out;
}

std::vector<PolicyCategory> ApprovalPolicy::routine() const {
    std::vector<PolicyCategory> out;
    for (const auto& c : categories)
        if (c.usual == PolicyVerdict::allow) out.push_back(c);
    return out;
}

std::string ApprovalPolicy::hubMode() const { return mode ? mode->value : std::string(ApprovalMode::autonomous); }

// The pointer leads into modes, so it is valid only while this policy lives and that list is
// unchanged. An unknown id gives null, which help turns into empty text.
const ApprovalMode* ApprovalPolicy::modeNamed(std::string_view id) const {
    for (const auto& m : modes)
        if (m.id == id) return &m;
    return nullptr;
}

std::string ApprovalPolicy::help(std::string_view modeId) const {
    const ApprovalMode* m = modeNamed(modeId);
    return m ? m->help : std::string();
}

asio::awaitable<platform::Result<ApprovalPolicy, HubFailure>> approvalPolicy(HubAPI& hub) {
    co_return co_await hub.actionAs<ApprovalPolicy>("approval.policy", platform::json::Ordered::object());
}

std::vector<std::string> PublicRepos::names(std::string_view text) {
    std::vector<std::string> out;
    // Holds lowercased names for comparison while out keeps the typed spelling: "a/One, a/one
    // b/Two" gives "a/One" and "b/Two".
    std::set<std::string> seen;
    auto keep = [&](std::string_view piece) {
        // Neighbouring separators, such as a comma and a space, leave an empty piece between them.
        if (piece.empty()) return;
        if (seen.insert(platform::lowercased(piece)).second) out.emplace_back(piece);
    };
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    int32_t size = static_cast<int32_t>(text.size());
    int32_t start = 0;
    for (int32_t i = 0; i < size;) {
        // U8_NEXT moves i past the whole character, so its start is noted first; otherwise a piece
        // would include the separator's bytes.
        int32_t at = i;
        UChar32 c;
        U8_NEXT(s, i, size, c);
        // Ill-formed bytes give a negative c. They don't count as separators and stay in their
        // piece.
        if (c == ',' || (c >= 0 && u_isUWhiteSpace(c))) {
            keep(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start)));
            start = i;
        }
    }
    // The last piece has no separator after it, so the loop hasn't kept it yet.
    keep(text.substr(static_cast<std::size_t>(start)));
    return out;
}

// One space between names is enough for names to read the same list back from the saved text.
std::string PublicRepos::saved(std::string_view text) {
    std::string out;
    for (const auto& name : names(text)) {
        if (!out.empty()) out += ' ';
        out += name;
    }
    return out;
}

std::string PublicRepos::line(std::string_view text) {
    // Counting parsed names rather than raw text means "a/One a/one" gets the sentence for a
    // single repository.
    auto list = names(text);
    if (list.empty()) return "None named. Name the ones the public can see, and a push to one asks first.";
    if (list.size() == 1) return "A push to " + list.front() + " asks first.";
    return "A push to any of these asks first.";
}

}  // namespace velto::kit
