/*
 * Gathers what is known about a pending approval from a feed row, a bot's question or a separate
 * reading, and turns it into choices and buttons. A decision travels as a flat map of strings,
 * which ApprovalDecide::input writes and the small helpers here read back from a row's buttons, so
 * both sides must agree on keys and on "true" for a set flag. Both ApprovalChoices::from functions
 * end in make, which settles the scopes on offer; allow and deny then build the button for an
 * answer. An empty optional means "not said" throughout and lets the next source speak, whereas an
 * empty value may not.
 */
#include "VeltoKit/approvals/ApprovalAnswers.h"

#include <algorithm>
#include <set>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/feeds/Feed.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubActionAs.h"

namespace velto::kit {

// The switch has no default, so a compiler can warn when a new scope lacks a label. The last
// return covers a value outside the enum.
std::string_view label(ApprovalScope scope) {
    switch (scope) {
    case ApprovalScope::once: return "Approve";
    case ApprovalScope::chat: return "Allow for this chat";
    case ApprovalScope::always: return "Always allow";
    }
    return "Approve";
}

namespace {

// The match is exact, so a missing key, "True" or "1" does not count as "true".
bool has(const DecideInput& input, const char* key, std::string_view value) {
    auto it = input.find(key);
    return it != input.end() && it->second == value;
}

bool isDecide(const FeedButton& b) { return b.action == ApprovalDecide::action; }

// An approve of this approval alone, for this once.
bool answersOneOnce(const FeedButton& b) {
    if (!isDecide(b) || b.input.empty() || !has(b.input, "decision", "approve")) return false;
    if (b.input.contains("approvalIds") || has(b.input, "always", "true") || has(b.input, "forChat", "true"))
        return false;
    auto scope = b.input.find("scope");
    // No scope at all means once, so {decision: approve} passes, while the same input with scope
    // "chat" does not.
    return scope == b.input.end() || scope->second == "once";
}

// An always-approval can be spelt as always "true" or as scope "always", and either is accepted.
// The whole button is copied so that allow can later send it back unchanged.
std::optional<FeedButton> hubAlwaysOf(const FeedEntry& row) {
    for (const auto& b : row.buttons)
        if (isDecide(b) && has(b.input, "decision", "approve") &&
            (has(b.input, "always", "true") || has(b.input, "scope", "always")))
            return b;
    return std::nullopt;
}

// Collects how long each kind of answer lasts, keyed by "deny", "always", "chat" or "once". The
// tests run from the most specific down, so "once" is what remains of the approvals. If two
// buttons give the same word, the later one's text stays.
std::optional<std::map<std::string, std::string>> lastsOf(const FeedEntry& row) {
    std::map<std::string, std::string> out;
    for (const auto& b : row.buttons) {
        if (!isDecide(b) || !b.lasts) continue;
        const char* word = nullptr;
        if (has(b.input, "decision", "deny"))
            word = "deny";
        else if (has(b.input, "always", "true") || has(b.input, "scope", "always"))
            word = "always";
        else if (has(b.input, "forChat", "true") || has(b.input, "scope", "chat"))
            word = "chat";
        else if (b.input.contains("approvalIds"))
            continue;
        else
            word = "once";
        out.insert_or_assign(word, *b.lasts);
    }
    // None rather than an empty map, so that the caller goes on to the next source for these
    // words.
    if (out.empty()) return std::nullopt;
    return out;
}

FeedButton decideButton(std::string label, DecideInput input, bool primary, FeedVerb verb) {
    FeedButton b;
    b.label = std::move(label);
    b.action = std::string(ApprovalDecide::action);
    b.input = std::move(input);
    b.primary = primary;
    b.verb = verb;
    return b;
}

}  // namespace

DecideInput ApprovalDecide::input(const std::string& approvalId, bool approve, bool always, bool forChat,
                                  const std::vector<std::string>& also, std::optional<ApprovalScope> scope,
                                  std::optional<std::string_view> reason) {
    // Flags are written only when set. Approving "a" with scope chat gives approvalId "a",
    // decision "approve", forChat "true" and scope "chat", so a reader of either the flag or the
    // scope understands it. A denial leaves out flags and scope, and an approval leaves out the
    // reason.
    DecideInput out{{"approvalId", approvalId}, {"decision", approve ? "approve" : "deny"}};
    if (approve) {
        if (always || scope == ApprovalScope::always) out["always"] = "true";
        if (forChat || scope == ApprovalScope::chat) out["forChat"] = "true";
        if (scope) out["scope"] = rawValue(*scope);
    } else if (reason) {
        // Trimming comes before the cut, so leading spaces don't use up reasonMax, and the cut
        // falls between graphemes so no visible character is split. A blank reason is left out.
        std::string_view trimmed = platform::trimWhitespace(*reason);
        if (!trimmed.empty()) out["reason"] = std::string(platform::graphemePrefix(trimmed, reasonMax));
    }
    // The main id leads the list and is skipped when met again: "a" with also {"a", "b"} gives
    // "a,b". The key is written only when another id joins, because its mere presence makes
    // answersOneOnce refuse a button. Ids must not contain a comma, since ids splits on it.
    std::string ids = approvalId;
    bool more = false;
    for (const auto& id : also) {
        if (id == approvalId) continue;
        ids += ',';
        ids += id;
        more = true;
    }
    if (more) out["approvalIds"] = std::move(ids);
    return out;
}

// Reads back what input wrote, in order of first appearance, without empty pieces or repeats:
// approvalId "a" with approvalIds "a,,b" gives "a" and "b".
std::vector<std::string> ApprovalDecide::ids(const DecideInput& input) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    auto add = [&](std::string id) {
        if (!id.empty() && seen.insert(id).second) out.push_back(std::move(id));
    };
    if (auto it = input.find("approvalId"); it != input.end()) add(it->second);
    if (auto it = input.find("approvalIds"); it != input.end()) {
        std::string_view rest = it->second;
        while (true) {
            auto comma = rest.find(',');
            // At the last piece `comma` is npos and substr takes all that is left, so that piece
            // is added before the loop ends.
            add(std::string(rest.substr(0, comma)));
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }
    return out;
}

ApprovalReading ApprovalReading::read(const platform::json::Obj& o) {
    ApprovalReading r;
    r.scopes = o.lenient<std::vector<ApprovalScope>>("scopes");
    // A list that is present but empty still counts as listed. Turning it into once alone stops
    // make from widening the choices as it does when there is no list.
    if (r.scopes && r.scopes->empty()) r.scopes = std::vector<ApprovalScope>{ApprovalScope::once};
    r.means = o.lenient<ApprovalMeans>("means");
    r.lasts = o.lenient<std::map<std::string, std::string>>("lasts");
    return r;
}

namespace {
// Unwraps the reply, which carries the reading under "approval".
struct ReadingReply {
    ApprovalReading approval;
    static ReadingReply read(const platform::json::Obj& o) { return {o.required<ApprovalReading>("approval")}; }
};
}  // namespace

// The id is taken by value because the coroutine starts only when awaited, when a caller's
// temporary string may be gone. The hub is a reference and must outlive the wait. A failed call
// gives none, which from treats as nothing read.
asio::awaitable<std::optional<ApprovalReading>> ApprovalReading::read(std::string approvalId, HubAPI& hub) {
    auto input = platform::json::Ordered::object();
    input["approvalId"] = std::move(approvalId);
    auto reply = co_await hub.actionAs<ReadingReply>("approval.read", std::move(input));
    if (!reply) co_return std::nullopt;
    co_return std::move(reply->approval);
}

// Once is always on offer. With a list, the list decides the rest: {always} gives once and always,
// and chatOffered is ignored. Without one, the offered buttons decide: chatOffered alone gives
// once and chat. The set removes repeats, and the result follows the order of allApprovalScopes.
ApprovalChoices ApprovalChoices::make(std::string approvalId, std::optional<std::vector<ApprovalScope>> scopes,
                                      std::optional<ApprovalMeans> means,
                                      std::optional<std::map<std::string, std::string>> lasts,
                                      std::optional<FeedButton> hubAlways, bool chatOffered) {
    bool listed = scopes.has_value();
    std::set<ApprovalScope> set;
    if (scopes) set.insert(scopes->begin(), scopes->end());
    set.insert(ApprovalScope::once);
    if (!listed) {
        if (chatOffered) set.insert(ApprovalScope::chat);
        if (hubAlways) set.insert(ApprovalScope::always);
    }
    ApprovalChoices c;
    c.approvalId = std::move(approvalId);
    for (auto s : allApprovalScopes)
        if (set.contains(s)) c.scopes.push_back(s);
    if (means && !means->isEmpty()) c.means = std::move(means);
    c.lasts = lasts ? std::move(*lasts) : std::map<std::string, std::string>{};
    // The hub's own button is kept only when no scopes were listed. With a list, allow builds the
    // always answer itself, with its scope named.
    if (!listed) c.hubAlways = std::move(hubAlways);
    return c;
}

std::optional<ApprovalChoices> ApprovalChoices::from(const FeedEntry& row) {
    if (row.kind != FeedKind::approval) return std::nullopt;
    // A row that groups several approvals has no single id to answer, so it gives no choices.
    if (!row.items.empty() && (row.bulk || row.key.starts_with("approvals:"))) return std::nullopt;
    auto single = std::find_if(row.buttons.begin(), row.buttons.end(), answersOneOnce);
    if (single == row.buttons.end()) return std::nullopt;
    // The id comes from the button that approves this one approval once, so the choices answer
    // exactly what that button would.
    auto id = single->input.find("approvalId");
    if (id == single->input.end()) return std::nullopt;
    bool chat = std::any_of(row.buttons.begin(), row.buttons.end(), allowsForChat);
    return make(id->second, row.scopes, row.means, lastsOf(row), hubAlwaysOf(row), chat);
}

// Scopes, means and lasts each fall back on their own, from the question to the row to the
// reading, so one result may mix sources. No hub button is passed on, so always appears only if
// one of them lists it.
std::optional<ApprovalChoices> ApprovalChoices::from(const BotQuestion& question, const std::optional<FeedEntry>& row,
                                                     const std::optional<ApprovalReading>& read) {
    if (question.kind != BotQuestion::Kind::approval) return std::nullopt;
    std::string id = question.approvalId.value_or(question.requestId);
    auto scopes = question.scopes;
    if (!scopes && row) scopes = row->scopes;
    if (!scopes && read) scopes = read->scopes;
    auto means = question.means;
    if (!means && row) means = row->means;
    if (!means && read) means = read->means;
    auto lasts = question.lasts;
    if (!lasts && row) lasts = lastsOf(*row);
    if (!lasts && read) lasts = read->lasts;
    return make(std::move(id), std::move(scopes), std::move(means), std::move(lasts), std::nullopt, question.allowForChat);
}

// The booleans stay false because input derives the flags from the scope. Once is the only primary
// button built here.
FeedButton ApprovalChoices::allow(ApprovalScope scope) const {
    if (scope == ApprovalScope::always && hubAlways) return *hubAlways;
    return decideButton(std::string(kit::label(scope)), ApprovalDecide::input(approvalId, true, false, false, {}, scope),
                        scope == ApprovalScope::once, scope == ApprovalScope::always ? FeedVerb::always : FeedVerb::allow);
}

FeedButton ApprovalChoices::deny(std::optional<std::string_view> reason) const {
    return decideButton("Deny", ApprovalDecide::input(approvalId, false, false, false, {}, std::nullopt, reason), false,
                        FeedVerb::deny);
}

bool offersAlways(const ApprovalChoices& choices) {
    return std::find(choices.scopes.begin(), choices.scopes.end(), ApprovalScope::always) != choices.scopes.end();
}

bool allowsForChat(const FeedButton& button) { return isDecide(button) && has(button.input, "forChat", "true"); }

// These inputs name no scope, unlike those from allow. The plain "Approve" therefore still passes
// answersOneOnce, and the chat button is recognised by its forChat flag.
std::optional<std::vector<FeedButton>> approvalButtons(const BotQuestion& question) {
    if (question.kind != BotQuestion::Kind::approval) return std::nullopt;
    std::string id = question.approvalId.value_or(question.requestId);
    std::vector<FeedButton> out;
    out.push_back(decideButton("Approve", {{"approvalId", id}, {"decision", "approve"}}, true, FeedVerb::allow));
    if (question.allowForChat)
        out.push_back(decideButton(std::string(allowForChatLabel),
                                   {{"approvalId", id}, {"decision", "approve"}, {"forChat", "true"}}, false,
                                   FeedVerb::allow));
    out.push_back(decideButton("Deny", {{"approvalId", id}, {"decision", "deny"}}, false, FeedVerb::deny));
    return out;
}

namespace {

// Looks at a row before the items inside it, one level deep. The result points into `entries`, so
// it is good only while that vector is unchanged.
const FeedEntry* rowIn(const std::vector<FeedEntry>& entries, const std::string& key) {
    for (const auto& e : entries) {
        if (e.key == key) return &e;
        for (const auto& item : e.items)
            if (item.key == key) return &item;
    }
    return nullptr;
}

}  // namespace

// Gives none unless the question is an approval with a feed key. Rows on show are searched before
// those put off for later, and the question fills in when neither has the key.
std::optional<FeedEntry> approvalEntry(const BotQuestion& question, const Feed* feed) {
    auto buttons = approvalButtons(question);
    auto key = question.feedKey();
    if (!buttons || !key) return std::nullopt;
    const FeedEntry* row = nullptr;
    if (feed) {
        row = rowIn(feed->rows, *key);
        if (!row) row = rowIn(feed->later, *key);
    }
    FeedEntry e;
    e.key = *key;
    e.kind = FeedKind::approval;
    e.why = row ? row->why : question.title;
    if (row) {
        e.detail = row->detail;
        e.at = row->at;
        e.chatId = row->chatId;
        e.taskId = row->taskId;
        e.project = row->project;
        e.from = row->from;
        e.exit = row->exit;
        e.because = row->because;
        e.text = row->text;
    } else {
        e.from.approvalId = question.approvalId.value_or(question.requestId);
    }
    // The buttons come from the question even when a row was found, so the row's own buttons are
    // not carried over.
    e.buttons = std::move(*buttons);
    e.plain = row ? row->plain : question.title;
    e.details = row ? row->details : question.technical.value_or("");
    e.hubPlain = true;
    // Here the question comes first and the row fills the gaps, the reverse of the wording above,
    // where a found row wins.
    e.scopes = question.scopes ? question.scopes : (row ? row->scopes : std::nullopt);
    e.means = question.means ? question.means : (row ? row->means : std::nullopt);
    return e;
}

}  // namespace velto::kit
