#pragma once
// The plain records of the inbox list: one row (`MailItem`) with the part of the inbox it stands in,
// the user's answer to a row with its phase, words the user wrote about a row, the list's filter, where
// words typed on a row go, and the chat that carries them.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "VeltoKit/feeds/FeedButton.h"
#include "VeltoKit/feeds/FeedEntry.h"
#include "VeltoKit/feeds/ItemThread.h"
#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/foundation/SharedValue.h"
#include "VeltoKit/mail/EarlierMessages.h"

namespace velto::kit {

// Where the user's answer or words stand; `failure` says what went wrong, only when failed.
struct MailPhase {
    enum class Kind { sending, sent, failed };
    Kind kind = Kind::sending;
    std::string failure;

    static MailPhase sending() { return {Kind::sending, {}}; }
    static MailPhase sent() { return {Kind::sent, {}}; }
    static MailPhase failed(std::string why) { return {Kind::failed, std::move(why)}; }
    bool isSending() const { return kind == Kind::sending; }
    bool isSent() const { return kind == Kind::sent; }
    bool isFailed() const { return kind == Kind::failed; }
    bool operator==(const MailPhase&) const = default;
};

struct MailAnswer {
    using Phase = MailPhase;

    FeedButton button;
    std::optional<std::string> words;
    FeedEntry entry;
    Phase phase;
    platform::Date at;

    // The typed words, else the button's label.
    const std::string& label() const { return words ? *words : button.label; }
    bool dismissed() const { return button.action == "inbox.dismiss"; }
    // "Dismissed.", "Sent again." or "Sent to <from>.".
    std::string doneWords(std::string_view from) const;
    // "Dismissed", "Sent again" or "Answered · <label>".
    std::string preview() const;
    bool operator==(const MailAnswer&) const = default;
};

struct MailReply {
    std::string id;
    std::string words;
    MailPhase phase;
    std::optional<std::string> chat;
    std::optional<std::string> bot;
    std::optional<std::string> about;
    platform::Date at;
    bool operator==(const MailReply&) const = default;
};

enum class MailFilter { all, unread, needs };
std::string_view rawValue(MailFilter filter);
// "All", "Unread", "Asking".
std::string_view title(MailFilter filter);
// Exactly "all", "unread" or "needs".
std::optional<MailFilter> mailFilterFromRaw(std::string_view text);
inline constexpr MailFilter allMailFilters[] = {MailFilter::all, MailFilter::unread, MailFilter::needs};

// An entry's buttons as plain choices, and the one that takes typed words.
struct MailControls {
    std::vector<FeedButton> choices;
    std::optional<FeedButton> typed;

    explicit MailControls(const FeedEntry& entry);
    bool isEmpty() const { return choices.empty() && !typed; }
};

// Where the words typed on an item go.
struct MailSay {
    enum class Kind { answer, chat, ask, nowhere };
    static constexpr const char* prompt = "Ask or say something about this";
    static constexpr const char* send = "Send";
    static constexpr const char* nothingToSay =
        "This has closed and has no chat, so there's nowhere to send words about it.";
    // "Goes to <name>'s chat. It doesn't answer or approve anything."
    static std::string note(std::string_view botName);

    Kind kind = Kind::ask;
    std::optional<FeedButton> button;  // answer
    std::string text;                  // chat: its id; nowhere: why

    static MailSay answer(FeedButton b) { return {Kind::answer, std::move(b), {}}; }
    static MailSay chat(std::string id) { return {Kind::chat, std::nullopt, std::move(id)}; }
    static MailSay ask() { return {Kind::ask, std::nullopt, {}}; }
    static MailSay nowhere(std::string why) { return {Kind::nowhere, std::nullopt, std::move(why)}; }

    bool answers() const { return kind == Kind::answer; }
    bool takesWords() const { return kind != Kind::nowhere; }
    bool operator==(const MailSay&) const = default;
};

// The chat an item's words go to; `own`: every message of it counts, else only those from the item's time.
struct ReplyChat {
    std::string id;
    bool own = false;
    bool operator==(const ReplyChat&) const = default;
};

// An answer the item already has: its words and when it was given.
struct SavedAnswer {
    std::string words;
    platform::Date at;
    bool operator==(const SavedAnswer&) const = default;
};

struct MailItem {
    enum class Place { needs, snoozed, earlier, done };

    std::string key;
    Place place = Place::needs;
    std::string from;
    std::optional<BotID> bot;
    std::string subject;
    std::string preview;
    std::optional<platform::Date> at;
    bool unread = false;
    SharedOptional<FeedEntry> entry;
    std::optional<MessageEntry> message;
    SharedOptional<MailAnswer> answer;

    const std::string& id() const { return key; }
    bool waiting() const { return place == Place::needs; }
    bool closed() const { return place == Place::done; }
    bool finished() const { return place == Place::earlier || place == Place::done; }

    // Where typed words go; never nowhere.
    MailSay say() const;
    // The chat that belongs to the item: the entry's thread, the message's, the entry's own chat, its
    // origin's, the message's own, the answered entry's.
    std::optional<std::string> chatID() const;
    // The subject and the detail, each when not empty, on two lines.
    std::string about() const;
    // The bot's display name, else the sender.
    std::string talksTo() const;
    struct NamedBot {
        BotID id;
        std::string name;
    };
    // The item's bot, else the chat's, else the first bot whose name opens the subject.
    std::optional<BotID> sender(const std::optional<BotID>& chatBot, const std::vector<NamedBot>& bots) const;

    // The display name of the entry's thread's bot, else of the message's; none without a thread.
    std::optional<std::string> threadBot() const;
    std::optional<ReplyChat> replyChat(const std::vector<MailReply>& typed, const std::optional<AskChat>& askChat) const;
    // Only in the earlier part: a sent answer to a question with a chat, or an asked message's result.
    std::optional<SavedAnswer> savedAnswer() const;

    bool operator==(const MailItem&) const = default;
};

}  // namespace velto::kit
