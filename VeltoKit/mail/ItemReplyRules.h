#pragma once
// The history of what the user said on an inbox item and what became of it: the user's words found in
// a chat's messages, paired with the words the inbox tracked, the bot's answer to each, and their words.
// Pure rules: no state, no clock.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "VeltoKit/feeds/FeedEntry.h"
#include "VeltoKit/foundation/MessageStatus.h"
#include "VeltoKit/mail/MailItem.h"

namespace velto::kit {

struct Message;

// One chat message as these rules see it; a message with a `sender` is neither the user's nor the bot's.
struct ReplyLine {
    std::string id;
    bool isYou = false;
    std::string text;
    MessageStatus status = MessageStatus::done();
    platform::Date createdAt;
    std::optional<std::string> sender;

    ReplyLine() = default;
    ReplyLine(std::string id, bool isYou, std::string text, MessageStatus status, platform::Date createdAt,
              std::optional<std::string> sender)
        : id(std::move(id)), isYou(isYou), text(std::move(text)), status(std::move(status)), createdAt(createdAt),
          sender(std::move(sender)) {}
    explicit ReplyLine(const Message& message);
    bool operator==(const ReplyLine&) const = default;
};

// Words the inbox sent about an item.
struct ReplySaid {
    enum class Phase { sending, sent, failed };
    std::string id;
    std::string words;
    Phase phase = Phase::sending;
    std::optional<std::string> chatId;
    bool operator==(const ReplySaid&) const = default;
};

struct ReplyState {
    enum class Kind { none, working, failed, stopped, unknown, answered };
    Kind kind = Kind::none;
    std::string text;  // answered: the first line of the reply

    static ReplyState of(Kind k) { return {k, {}}; }
    static ReplyState answered(std::string line) { return {Kind::answered, std::move(line)}; }
    bool operator==(const ReplyState&) const = default;
};

struct ReplySpoke {
    enum class How { chat, answer };
    std::string id;
    std::string words;
    ReplySaid::Phase phase = ReplySaid::Phase::sent;
    How how = How::chat;
    ReplyState state;
    bool operator==(const ReplySpoke&) const = default;
};

enum class ReplyTone { ok, bad, work, quiet };

struct ReplyWords {
    std::string text;
    std::optional<ReplyTone> tone;
    bool operator==(const ReplyWords&) const = default;
};

struct ItemReply {
    std::vector<ReplySpoke> spokes;
    std::string to;
    std::optional<std::string> chatId;

    bool reached() const;
    const ReplySpoke* last() const { return spokes.empty() ? nullptr : &spokes.back(); }
    bool operator==(const ItemReply&) const = default;
};

struct ItemReplyRules {
    // The user's words found in a chat, with the message right after when the user didn't write it.
    struct Spoken {
        std::string id;
        std::string words;
        std::optional<ReplyLine> answer;
        bool operator==(const Spoken&) const = default;
    };

    // Equal after white space runs become single spaces and the ends are trimmed.
    static bool sameWords(std::string_view a, std::string_view b);
    // The user's own words in a message the inbox or a notification wrote for them.
    static std::string wordsOf(std::string_view text);
    // The first line that says something, without list, heading and emphasis marks, cut at a word
    // boundary to `max` characters (at least 1) with "…".
    static std::string firstLine(std::string_view text, int max);
    static std::vector<Spoken> spokenIn(const std::vector<ReplyLine>& lines,
                                        const std::optional<platform::Date>& since);
    // The first bot line at or after `at`.
    static std::optional<ReplyLine> answerFrom(const std::vector<ReplyLine>& lines, platform::Date at);
    static ReplyState stateOf(const std::optional<ReplyLine>& answer, std::optional<bool> busy, bool unreadable);
    static std::vector<ReplySpoke> spokes(const std::vector<ReplySaid>& said,
                                          const std::optional<std::vector<ReplyLine>>& messages,
                                          std::optional<bool> busy, bool unreadable,
                                          const std::optional<platform::Date>& since,
                                          const std::optional<SavedAnswer>& answered);
    static ReplyWords went(const ReplySpoke& spoke, std::string_view bot);
    static std::optional<ReplyWords> state(const ReplyState& state, std::string_view bot);
    // That the user's note didn't settle the item, as a whole sentence or its short form.
    static std::string still(FeedKind kind, bool whole);
    static std::optional<ReplyWords> end(const ItemReply& reply);
};

}  // namespace velto::kit
