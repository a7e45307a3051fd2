/*
 * Decides where words about an inbox item go and which chat holds the replies to it. say picks the
 * route for new words from the item's place, its controls and chatID, while replyChat and
 * savedAnswer supply what the reply history is built from. Most lookups try several sources and
 * return the first that is set, so the order of the checks is the rule to keep.
 */
#include "VeltoKit/mail/MailItem.h"

#include "Platform/foundation/Utf8.h"
#include "VeltoKit/status/StatusWords.h"

namespace velto::kit {

std::string MailAnswer::doneWords(std::string_view from) const {
    if (dismissed()) return "Dismissed.";
    if (button.verb == FeedVerb::retry) return "Sent again.";
    return "Sent to " + std::string(from) + ".";
}

std::string MailAnswer::preview() const {
    if (dismissed()) return "Dismissed";
    if (button.verb == FeedVerb::retry) return "Sent again";
    return "Answered \u00B7 " + label();
}

std::string_view rawValue(MailFilter filter) {
    switch (filter) {
        case MailFilter::all: return "all";
        case MailFilter::unread: return "unread";
        case MailFilter::needs: return "needs";
    }
    return "all";
}

// Display text, kept apart from rawValue: needs reads "Asking" here, and mailFilterFromRaw won't
// accept that word.
std::string_view title(MailFilter filter) {
    switch (filter) {
        case MailFilter::all: return "All";
        case MailFilter::unread: return "Unread";
        case MailFilter::needs: return "Asking";
    }
    return "All";
}

// Inverts rawValue by trying it on each listed filter, so the two can't drift apart. Unknown text
// gives nothing, not a default.
std::optional<MailFilter> mailFilterFromRaw(std::string_view text) {
    for (MailFilter f : allMailFilters)
        if (rawValue(f) == text) return f;
    return std::nullopt;
}

// Controls with a note become the typed field, but only the first with the verb answer or more;
// other noted ones are left out. Those without a note become choices, except for always.
MailControls::MailControls(const FeedEntry& entry) {
    for (auto& b : entry.actions()) {
        if (b.note) {
            if (!typed && (b.verb == FeedVerb::answer || b.verb == FeedVerb::more)) typed = b;
        } else if (b.verb != FeedVerb::always) {
            choices.push_back(b);
        }
    }
}

std::string MailSay::note(std::string_view botName) {
    return "Goes to " + std::string(botName) + "'s chat. It doesn't answer or approve anything.";
}

// Words count as an answer only while the item needs one, has none yet and offers a typed control.
// Otherwise they go to a known chat. A finished item can carry on in its entry's ask chat, and
// what remains asks a bot.
MailSay MailItem::say() const {
    if (place == Place::needs && !answer && entry) {
        MailControls controls(*entry);
        if (controls.typed) return MailSay::answer(*controls.typed);
    }
    if (auto chat = chatID()) return MailSay::chat(*chat);
    if (finished() && entry && entry->askChat) return MailSay::chat(entry->askChat->id);
    return MailSay::ask();
}

std::optional<std::string> MailItem::chatID() const {
    if (entry && entry->thread) return entry->thread->chatId;
    if (message && message->thread) return message->thread->chatId;
    if (entry && entry->chatId) return entry->chatId;
    if (entry && entry->from.chatId) return entry->from.chatId;
    if (message && message->chatId) return message->chatId;
    if (answer) return answer->entry.chatId;
    return std::nullopt;
}

// Avoids saying the same thing twice: if subject and detail are both "Build failed", the result is
// that one line, not two.
std::string MailItem::about() const {
    std::string detail = message ? message->body : preview;
    if (detail == subject) detail.clear();
    if (subject.empty()) return detail;
    if (detail.empty()) return subject;
    return subject + "\n" + detail;
}

std::string MailItem::talksTo() const { return bot ? status::displayName(*bot) : from; }

std::optional<BotID> MailItem::sender(const std::optional<BotID>& chatBot, const std::vector<NamedBot>& bots) const {
    if (bot) return bot;
    if (chatBot) return chatBot;
    const std::string_view trimmed = platform::trimBlanks(subject);
    for (const auto& b : bots) {
        if (b.name.empty() || !trimmed.starts_with(b.name)) continue;
        const std::string_view rest = trimmed.substr(b.name.size());
        // The name must end where a word does, so for a bot named Bo "Bo's plan" matches and
        // "Bob's plan" doesn't. A subject that is only the name doesn't match either.
        if (rest.starts_with(" ") || rest.starts_with("\u2019") || rest.starts_with("'") || rest.starts_with(":"))
            return b.id;
    }
    return std::nullopt;
}

std::optional<std::string> MailItem::threadBot() const {
    if (entry && entry->thread) return entry->thread->botName;
    if (message && message->thread) return message->thread->botName;
    return std::nullopt;
}

// InboxMail::replyChats repeats this order and has to stay in step. The flag marks an own chat,
// which itemReplies reads without a time limit; a chat taken from a typed reply is never marked as
// own.
std::optional<ReplyChat> MailItem::replyChat(const std::vector<MailReply>& typed,
                                             const std::optional<AskChat>& askChat) const {
    if (entry && entry->thread) return ReplyChat{entry->thread->chatId, entry->thread->kind == ItemThread::Kind::own};
    if (message && message->thread)
        return ReplyChat{message->thread->chatId, message->thread->kind == ItemThread::Kind::own};
    if (askChat) return ReplyChat{askChat->id, true};
    if (entry && entry->askChat) return ReplyChat{entry->askChat->id, true};
    for (auto r = typed.rbegin(); r != typed.rend(); ++r)
        if (r->chat) return ReplyChat{*r->chat, false};
    return std::nullopt;
}

std::optional<SavedAnswer> MailItem::savedAnswer() const {
    if (place != Place::earlier) return std::nullopt;
    if (!message) {
        // Without a message, only a sent answer to a question counts, and only if the entry has a
        // chat where a reply could appear.
        if (answer && answer->phase.isSent() && entry && entry->kind == FeedKind::question &&
            (entry->thread || entry->askChat))
            return SavedAnswer{answer->label(), answer->at};
        return std::nullopt;
    }
    if (message->kind == MessageKind::ask && message->result && message->thread && message->at) {
        // The user's typed words win over the stored result, because spokes compares this text
        // with what was said in the chat.
        const bool typed = answer && answer->words;
        return SavedAnswer{typed ? *answer->words : *message->result, *message->at};
    }
    return std::nullopt;
}

}  // namespace velto::kit
