/*
 * Ties a notification's buttons to the hub calls they make. notifyAnswer builds an answer from an
 * inbox row, read and toJson carry it through a payload, actions and category describe what to
 * show, and call turns a pressed action id and typed words into a hub action. The ids that actions
 * hands out are the ones call takes apart, so the two must change together. The functions at the
 * end turn a message id into an app link and back.
 */
#include "VeltoKit/inbox/NotifyAnswer.h"

#include <charconv>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Numbers.h"
#include "Platform/foundation/PercentEncoding.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"
#include "Platform/net/Url.h"
#include "VeltoKit/inbox/InboxRow.h"

namespace velto::kit {

std::optional<NotifyAnswer::Kind> NotifyAnswer::Kind::fromRaw(std::string_view text) {
    if (text == "approval") return Kind(approval);
    if (text == "ask") return Kind(ask);
    if (text == "chat") return Kind(chat);
    return std::nullopt;
}

std::string_view NotifyAnswer::Kind::rawValue() const {
    switch (value_) {
        case approval: return "approval";
        case ask: return "ask";
        case chat: return "chat";
    }
    return "approval";
}

NotifyAnswer NotifyAnswer::read(const platform::json::Obj& o) {
    const auto type = o.need("type");
    // Settled before the other keys are read, so an unknown type fails whatever else the object
    // holds.
    const auto kind = Kind::fromRaw(type.stringView());
    if (!kind) type.fail(platform::json::DecodeError::Kind::corrupted, "Unknown answer type.");
    // Filled by position, so the order must follow the field declarations; several neighbours
    // share a type, and a swap would still compile.
    return NotifyAnswer{*kind,
                        o.optional<std::string>("approvalId"),
                        o.optional<std::string>("askId"),
                        o.optional<std::vector<std::string>>("options"),
                        o.optional<bool>("reply"),
                        o.optional<std::string>("chatId"),
                        o.optional<std::string>("requestId"),
                        o.optional<std::string>("allow"),
                        o.optional<std::string>("deny")};
}

platform::json::Ordered NotifyAnswer::toJson() const {
    using platform::json::putOptional;
    platform::json::Ordered out = platform::json::Ordered::object();
    out["type"] = std::string(type.rawValue());
    putOptional(out, "approvalId", approvalId);
    putOptional(out, "askId", askId);
    putOptional(out, "options", options);
    putOptional(out, "reply", reply);
    putOptional(out, "chatId", chatId);
    putOptional(out, "requestId", requestId);
    putOptional(out, "allow", allow);
    putOptional(out, "deny", deny);
    return out;
}

namespace {

// A decimal whole number with an optional sign; none past 64 bits.
std::optional<std::int64_t> wholeNumber(std::string_view s) { return platform::readInteger(s); }

// substr stops at the end of the text, so one shorter than the prefix simply doesn't match.
bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Lives as long as the program, so callers can bind a reference to either list without copying the
// options.
const std::vector<std::string>& noOptions() {
    static const std::vector<std::string> none;
    return none;
}

}  // namespace

std::vector<NotifyAction> NotifyAnswer::actions() const {
    using Style = NotifyAction::Style;
    // Approval and chat answers share these two action ids; call tells them apart by type.
    if (type.value() != Kind::ask) {
        return {{NotifyCategory::approveAction, "Approve", Style::approve},
                {NotifyCategory::denyAction, "Deny", Style::deny}};
    }
    const auto& opts = options ? *options : noOptions();
    std::vector<NotifyAction> out;
    // The id holds the position, not the text: "Red" and "Blue" get "option.0" and "option.1",
    // which call reads back.
    for (std::size_t i = 0; i < opts.size() && i < static_cast<std::size_t>(NotifyCategory::mostOptions); ++i)
        out.push_back({NotifyCategory::optionAction(static_cast<std::int64_t>(i)), opts[i], Style::plain});
    // Without options the reply is offered whatever the flag says, as the notification would
    // otherwise have no button.
    if (reply.value_or(false) || opts.empty()) out.push_back({NotifyCategory::replyAction, "Reply", Style::text});
    return out;
}

std::string NotifyAnswer::category() const {
    if (type.value() != Kind::ask) return NotifyCategory::approve;
    const auto& opts = options ? *options : noOptions();
    if (opts.empty()) return NotifyCategory::reply;
    // Blanks and letter case don't matter, but the order does: "Yes", "No" matches, while "No",
    // "Yes" falls through to a category of its own.
    if (opts.size() == 2 && platform::lowercased(platform::trimBlanks(opts[0])) == "yes" && platform::lowercased(platform::trimBlanks(opts[1])) == "no")
        return reply.value_or(false) ? NotifyCategory::yesNoReply : NotifyCategory::yesNo;
    // The buttons here are this question's own options, so the id goes into the name: askId "q7"
    // gives "ask.q7", apart from other questions.
    return NotifyCategory::askPrefix + askId.value_or("");
}

std::optional<NotifyCall> NotifyAnswer::call(std::string_view actionID, const std::optional<std::string>& text) const {
    switch (type.value()) {
        case Kind::approval: {
            if (!approvalId) return std::nullopt;
            if (actionID == NotifyCategory::approveAction)
                return NotifyCall{"approval.decide", {{"approvalId", *approvalId}, {"decision", "approve"}}, "Approved"};
            if (actionID == NotifyCategory::denyAction)
                return NotifyCall{"approval.decide", {{"approvalId", *approvalId}, {"decision", "deny"}}, "Denied"};
            return std::nullopt;
        }
        case Kind::ask: {
            if (!askId) return std::nullopt;
            if (actionID == NotifyCategory::replyAction) {
                if (!text) return std::nullopt;
                // The hub gets the trimmed words, and a reply of nothing but whitespace counts as
                // no reply.
                const auto note = platform::trimWhitespace(*text);
                if (note.empty()) return std::nullopt;
                return NotifyCall{"inbox.answer", {{"askId", *askId}, {"note", std::string(note)}}, "Sent your reply"};
            }
            if (!startsWith(actionID, "option.") || !options) return std::nullopt;
            // Seven is the length of "option.", so "option.1" leaves "1".
            const auto n = wholeNumber(actionID.substr(7));
            // With two options, 0 and 1 pass and 2 is refused. Negatives are ruled out before the
            // cast to unsigned.
            if (!n || *n < 0 || static_cast<std::uint64_t>(*n) >= options->size()) return std::nullopt;
            // The hub is sent the option's text, not its position, so the list must keep the order
            // it had when the buttons were made.
            const std::string& option = (*options)[static_cast<std::size_t>(*n)];
            return NotifyCall{"inbox.answer", {{"askId", *askId}, {"answer", option}},
                              "Answered \u201c" + option + "\u201d"};
        }
        case Kind::chat: {
            // All four must be present, though a single press uses only one of allow and deny.
            if (!chatId || !requestId || !allow || !deny) return std::nullopt;
            if (actionID == NotifyCategory::approveAction)
                return NotifyCall{"chat.answer", {{"chatId", *chatId}, {"requestId", *requestId}, {"optionId", *allow}},
                                  "Approved"};
            if (actionID == NotifyCategory::denyAction)
                return NotifyCall{"chat.answer", {{"chatId", *chatId}, {"requestId", *requestId}, {"optionId", *deny}},
                                  "Denied"};
            return std::nullopt;
        }
    }
    return std::nullopt;
}

platform::json::Ordered NotifyAnswer::userInfo() const { return toJson(); }

platform::NotificationCategory NotifyAnswer::notificationCategory() const {
    platform::NotificationCategory out{category(), {}};
    // The style is carried over by number, so the two Style enums must keep matching values.
    for (const NotifyAction& a : actions())
        out.actions.push_back({a.id, a.title, static_cast<platform::NotificationAction::Style>(a.style)});
    return out;
}

std::optional<NotifyAnswer> notifyAnswer(const InboxRow& row) {
    const std::string_view key = row.key;
    if (startsWith(key, "approval:")) {
        // Nine is the length of "approval:", so the key "approval:a1" gives approvalId "a1". The
        // fields are filled by position here too.
        return NotifyAnswer{NotifyAnswer::Kind::approval, std::string(key.substr(9)), std::nullopt, std::nullopt,
                            std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    }
    if (!startsWith(key, "ask:")) return std::nullopt;
    std::vector<std::string> options;
    bool reply = false;
    for (const InboxButton& b : row.buttons) {
        if (b.action != "inbox.answer") continue;
        // A button that takes the user's own words becomes the typed reply and never an option,
        // even if its input holds an answer.
        if (b.note) {
            reply = true;
            continue;
        }
        // The answer is kept rather than the button's label; it serves both as the title shown and
        // as the text sent to the hub.
        if (auto it = b.input.find("answer"); it != b.input.end()) options.push_back(it->second);
    }
    // options is set even when no button gave one; the empty list then makes actions offer just
    // the reply.
    return NotifyAnswer{NotifyAnswer::Kind::ask, std::nullopt, std::string(key.substr(4)), std::move(options), reply,
                        std::nullopt, std::nullopt, std::nullopt, std::nullopt};
}

namespace NotifyCategory {

std::string optionAction(std::int64_t index) { return "option." + std::to_string(index); }

std::optional<std::string> link(std::string_view message) {
    std::string path;
    std::size_t start = 0;
    for (;;) {
        const auto slash = message.find('/', start);
        // Each piece is escaped on its own so that the slashes between them survive: "a/b" gives
        // "/a/b". For the last piece slash is npos, and the oversized length makes substr take the
        // rest.
        path += "/" + platform::escapePathSegment(message.substr(start, slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return "velto://inbox" + path;
}

namespace {

// C0, DEL and C1: U+0080 to U+009F are C2 80 to C2 9F in UTF-8.
bool holdsControl(std::string_view text) {
    // Checking bytes works because every byte of a longer UTF-8 character is 0x80 or above. U+0085
    // is C2 85 and is caught; a no-break space, C2 A0, passes.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x20 || b == 0x7F) return true;
        if (b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F &&
            static_cast<unsigned char>(text[i + 1]) >= 0x80)
            return true;
    }
    return false;
}

}  // namespace

std::optional<std::string> message(std::string_view address) {
    const auto colon = address.find(':');
    if (colon == std::string_view::npos || address.substr(0, colon) != "velto") return std::nullopt;
    std::string_view rest = address.substr(colon + 1);
    if (!startsWith(rest, "//")) return std::nullopt;
    rest.remove_prefix(2);
    // Cut before decoding, so an escaped "?" or "#" stays in the id while a bare one ends the
    // path.
    rest = rest.substr(0, rest.find_first_of("?#"));
    const auto slash = rest.find('/');
    if (rest.substr(0, slash) != "inbox" || slash == std::string_view::npos) return std::nullopt;
    std::string id = platform::percentDecodeLenient(rest.substr(slash));
    id.erase(0, 1);
    // No id holds a control character or bytes that aren't UTF-8: a decoded one comes from a forged link.
    if (id.empty() || !platform::isValidUtf8(id) || holdsControl(id)) return std::nullopt;
    return id;
}

}  // namespace NotifyCategory

}  // namespace velto::kit
