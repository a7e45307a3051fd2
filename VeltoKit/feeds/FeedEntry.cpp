/*
 * Reads feed entries from the hub's JSON and answers what screens ask of them: which buttons send
 * or open, whether an entry asks something or is a group, and how it looks as an inbox row.
 * Reading is tolerant beyond the key and the reason, with blank or empty values turned into none
 * so that later code need only test for presence. Some fields are filled from others already read,
 * so the order inside `FeedEntry::read` matters. Linked documents are classed by the form of their
 * url alone.
 */
#include "VeltoKit/feeds/FeedEntry.h"

#include "Platform/foundation/Hex.h"
#include "Platform/foundation/Json.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"

namespace velto::kit {

namespace {

// Both directions between kind and word use this table, and `row` relies on the same words to find
// the inbox's kind.
constexpr std::array<std::pair<FeedKind, std::string_view>, 7> kindWords{{{FeedKind::question, "question"},
                                                                          {FeedKind::approval, "approval"},
                                                                          {FeedKind::review, "review"},
                                                                          {FeedKind::blocked, "blocked"},
                                                                          {FeedKind::failed, "failed"},
                                                                          {FeedKind::problem, "problem"},
                                                                          {FeedKind::other, "other"}}};

// Text that isn't blank is handed back untrimmed.
std::optional<std::string> unlessBlank(std::optional<std::string> s) {
    if (s && FeedEntry::isBlankText(*s)) return std::nullopt;
    return s;
}

// Exactly one UUID in its 8-4-4-4-12 form, lower-cased.
std::optional<std::string> uuidLower(std::string_view s) {
    // 36 is 32 hex digits plus 4 dashes. The exact length also refuses a UUID with anything after
    // it, such as a further path part or a query.
    if (s.size() != 36) return std::nullopt;
    std::string out(s);
    for (std::size_t i = 0; i < s.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? s[i] != '-' : platform::hexValue(s[i]) < 0) return std::nullopt;
        out[i] = platform::asciiLower(s[i]);
    }
    return out;
}

}  // namespace

std::string_view rawValue(FeedKind kind) {
    for (const auto& [k, word] : kindWords)
        if (k == kind) return word;
    return "other";
}

std::optional<FeedKind> feedKindFromRaw(std::string_view raw) {
    for (const auto& [k, word] : kindWords)
        if (word == raw) return k;
    return std::nullopt;
}

bool FeedEntry::isBlankText(std::string_view text) { return platform::trimWhitespace(text).empty(); }

FeedKind feedKind(std::string_view raw) { return feedKindFromRaw(raw).value_or(FeedKind::other); }

std::string_view symbol(FeedKind kind) {
    // There is no default case, so a compiler that checks enum switches can point out a new kind;
    // the return below covers values outside the enumerators.
    switch (kind) {
    case FeedKind::question: return "questionmark.bubble";
    case FeedKind::approval: return "hand.raised";
    case FeedKind::review: return "checkmark.circle";
    case FeedKind::blocked: return "hourglass";
    case FeedKind::failed: return "exclamationmark.triangle";
    case FeedKind::problem: return "bolt.horizontal";
    case FeedKind::other: return "tray";
    }
    return "tray";
}

// Each field is read on its own, so one that can't be read is left none without losing the others.
FeedFrom FeedFrom::read(const platform::json::Obj& o) {
    return FeedFrom{o.lenient<std::string>("bot"),    o.lenient<std::string>("botName"),
                    o.lenient<std::string>("project"), o.lenient<std::string>("projectName"),
                    o.lenient<std::string>("chatId"),  o.lenient<std::string>("taskId"),
                    o.lenient<std::string>("stepId"),  o.lenient<std::string>("approvalId"),
                    o.lenient<std::string>("requestId")};
}

// Both keys are needed, but a document that fails to read doesn't fail the entry holding it.
FeedDocument FeedDocument::read(const platform::json::Obj& o) {
    return FeedDocument{o.required<std::string>("label"), o.required<std::string>("url")};
}

std::optional<std::string> FeedDocument::attachmentID() const {
    // What follows the prefix must be the UUID and nothing else. Upper-case digits are accepted
    // and come back in lower case, so the same attachment gives one id however its url is written.
    for (std::string_view prefix : {std::string_view("/api/v1/attachments/"), std::string_view("/api/chats/photos/")}) {
        if (!std::string_view(url).starts_with(prefix)) continue;
        if (auto id = uuidLower(std::string_view(url).substr(prefix.size()))) return id;
    }
    return std::nullopt;
}

std::optional<platform::Url> FeedDocument::webPDF() const {
    auto parsed = platform::Url::parse(url);
    if (!parsed || parsed->hasUser()) return std::nullopt;
    if (parsed->scheme() != "http" && parsed->scheme() != "https") return std::nullopt;
    auto segments = parsed->pathSegments();
    if (segments.empty()) return std::nullopt;
    // Only the last path segment counts: "Report.PDF" has its dot at 6 and the extension "PDF",
    // which passes, while "report.pdf.zip" has the extension "zip" and doesn't.
    const std::string& last = segments.back();
    auto dot = last.rfind('.');
    // A name that is all extension (".pdf") has none, as a file name goes.
    if (dot == std::string::npos || dot == 0) return std::nullopt;
    if (!platform::equalsIgnoringAsciiCase(std::string_view(last).substr(dot + 1), "pdf")) return std::nullopt;
    return parsed;
}

FeedEntry::Draft FeedEntry::Draft::read(const platform::json::Obj& o) {
    return Draft{o.required<std::string>("body"), o.required<std::int64_t>("unavailableFiles")};
}

// Copies `why` as it stands at the call, so `why` must be set first, and a later change to it
// doesn't reach `plain`.
void FeedEntry::setPlain(std::optional<std::string> hubLine) {
    hubPlain = hubLine.has_value();
    plain = hubLine ? std::move(*hubLine) : why;
}

FeedEntry FeedEntry::read(const platform::json::Obj& o) {
    FeedEntry e;
    e.key = o.required<std::string>("key");
    e.why = o.required<std::string>("why");
    e.kind = feedKind(o.lenient<std::string>("kind", std::string()));
    e.detail = o.lenient<std::string>("detail");
    e.at = o.lenientTime("at");
    e.chatId = o.lenient<std::string>("chatId");
    e.taskId = o.lenient<std::string>("taskId");
    e.project = o.lenient<std::string>("project");
    // An object, even an empty one, is taken as it is; otherwise the entry's own fields stand in.
    if (auto from = o.lenient<FeedFrom>("from")) {
        e.from = std::move(*from);
    } else {
        // Bot, step, approval and request stay none, since the entry has no fields of its own to
        // stand in for them.
        e.from.project = e.project;
        e.from.chatId = e.chatId;
        e.from.taskId = e.taskId;
    }
    e.buttons = o.lenientList<FeedButton>("buttons");
    e.exit = o.lenient<std::string>("exit", "");
    e.snoozedUntil = o.lenientTime("snoozedUntil");
    auto plain = o.lenient<std::string>("plain");
    // An empty line from the hub counts as none: `plain` then repeats `why` and `hubPlain` is
    // false.
    e.setPlain(plain && !plain->empty() ? std::move(plain) : std::nullopt);
    e.details = o.lenient<std::string>("details", "");
    e.because = o.lenient<std::string>("because");
    if (e.because && e.because->empty()) e.because.reset();
    e.guide = o.lenient<ItemGuide>("guide");
    e.askChat = o.lenient<AskChat>("askChat");
    e.thread = o.lenient<ItemThread>("thread");
    // Entries inside a group are read by this same function, so they follow the same rules and may
    // hold items themselves.
    e.items = o.lenientList<FeedEntry>("items");
    e.sender = unlessBlank(o.lenient<std::string>("sender"));
    e.text = unlessBlank(o.lenient<std::string>("text"));
    e.followUp = o.lenient<bool>("followUp", false);
    e.chatTitle = unlessBlank(o.lenient<std::string>("chatTitle"));
    e.bulk = o.lenient<bool>("bulk", false);
    e.scopes = o.lenient<std::vector<ApprovalScope>>("scopes");
    // A missing list stays none, but an empty one becomes just `once`, so a list that is present
    // always offers at least one scope.
    if (e.scopes && e.scopes->empty()) e.scopes = std::vector<ApprovalScope>{ApprovalScope::once};
    e.means = o.lenient<ApprovalMeans>("means");
    if (e.means && e.means->isEmpty()) e.means.reset();
    e.documents = o.lenientList<FeedDocument>("documents");
    e.draft = o.lenient<Draft>("draft");
    e.multiSelect = o.lenient<bool>("multiSelect", false);
    return e;
}

bool FeedEntry::asks() const {
    // A review asks only when its key marks a draft; other reviews don't make their chat count as
    // asking.
    return kind == FeedKind::question || kind == FeedKind::approval ||
           (kind == FeedKind::review && key.starts_with("draft:"));
}

// Items alone don't make a group; the bulk flag or the plural prefix is needed too. With items and
// no flag, "approvals:7" is a group and "approval:7" isn't.
bool FeedEntry::isGroup() const { return !items.empty() && (bulk || key.starts_with("approvals:")); }

// Goes by the key alone, for callers without the entry at hand, whereas `opensReview` goes by the
// kind. The two can differ, as for a review whose key has none of these prefixes.
bool FeedEntry::isReviewKey(std::string_view key) {
    return key.starts_with("approval:") || key.starts_with("approvals:") || key.starts_with("draft:");
}

InboxRow FeedEntry::row() const {
    InboxRow r;
    r.key = key;
    // Blocked is settled before the lookup by word; the other kinds go over by their shared word,
    // and one the inbox doesn't know becomes other.
    r.kind = kind == FeedKind::blocked ? InboxKind::other
                                       : inboxKindFromRaw(rawValue(kind)).value_or(InboxKind::other);
    r.why = why;
    r.detail = detail;
    r.at = at;
    r.chatId = chatId;
    r.taskId = taskId;
    r.project = project;
    r.buttons.reserve(buttons.size());
    for (const auto& b : buttons) r.buttons.push_back(b.button());
    r.exit = exit;
    // Without a hub line the row takes the present `why`, even if `plain` was copied from an
    // earlier one.
    r.plain = hubPlain ? plain : why;
    r.details = details;
    r.hubPlain = hubPlain;
    return r;
}

// None when no button is marked primary, even if there are buttons. The result may be one that
// opens, so callers need to check `opens()` before sending it.
std::optional<FeedButton> FeedEntry::press() const {
    for (const auto& b : buttons)
        if (b.primary) return b;
    return std::nullopt;
}

std::vector<FeedButton> FeedEntry::actions() const {
    std::vector<FeedButton> out;
    // Sorted by action and not by verb, so a button with the verb open but a hub action still
    // counts as one that sends.
    for (const auto& b : buttons)
        if (!b.opens()) out.push_back(b);
    return out;
}

std::optional<FeedButton> FeedEntry::opening() const {
    for (const auto& b : buttons)
        if (b.opens()) return b;
    return std::nullopt;
}

// Empty for a single entry even when it has buttons, so they aren't taken for buttons that act on
// a whole group.
std::vector<FeedButton> FeedEntry::groupButtons() const { return isGroup() ? buttons : std::vector<FeedButton>{}; }

}  // namespace velto::kit
