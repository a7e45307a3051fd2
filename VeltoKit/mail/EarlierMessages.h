#pragma once
// The hub's earlier messages (notices, questions, approvals and other messages bots sent before) with
// the user's read and archive marks: read with "inbox.messages", one mark changed with "inbox.mark".

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <asio/awaitable.hpp>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/connection/HubFailure.h"
#include "VeltoKit/feeds/ItemThread.h"

namespace velto::kit {

class HubAPI;

enum class MessageKind { notice, ask, approval, other };

std::string_view rawValue(MessageKind kind);
// Exact match of the four words, else none.
std::optional<MessageKind> messageKindFromRaw(std::string_view text);

struct MessageEntry {
    std::string key;
    MessageKind kind = MessageKind::other;
    std::string from;
    std::optional<std::string> bot;
    std::optional<std::string> project;
    std::optional<std::string> projectName;
    std::string subject;
    std::string preview;
    std::string body;
    std::optional<platform::Date> at;
    std::optional<std::string> chatId;
    std::optional<std::string> result;
    std::optional<std::string> plain;
    std::optional<std::string> details;
    std::optional<ItemThread> thread;

    const std::string& id() const { return key; }
    // `plain` when not empty, else `subject`.
    const std::string& title() const;

    // Only a missing or non-text key fails.
    static MessageEntry read(const platform::json::Obj& o);
    bool operator==(const MessageEntry&) const = default;
};

struct InboxMark {
    std::string key;
    std::optional<platform::Date> readAt;
    std::optional<platform::Date> archivedAt;

    static InboxMark read(const platform::json::Obj& o);
    bool operator==(const InboxMark&) const = default;
};

struct EarlierMessages {
    std::vector<MessageEntry> earlier;
    std::vector<InboxMark> marks;

    // Unread without a mark or without a read time; a message without a time is otherwise read; else
    // unread when it came after the reading.
    bool isUnread(std::string_view key, const std::optional<platform::Date>& at) const;
    // A copy with the mark of `key` changed: true sets a mark (the later of a read time already there and
    // now; an archive time already there is kept), false
    // clears it, none leaves it. The key's marks go, and one with any time left is appended; an archive
    // time takes the key's messages out.
    EarlierMessages marking(std::string_view key, std::optional<bool> read, std::optional<bool> archived,
                            platform::Date now) const;

    // The reply must be an object; messages and marks that can't be read are left out.
    static EarlierMessages read(const platform::json::Obj& o);
    bool operator==(const EarlierMessages&) const = default;
};

// "inbox.mark"'s input; absent flags are left out.
struct MarkInput {
    std::string key;
    std::optional<bool> read;
    std::optional<bool> archived;
    std::string clientId;

    platform::json::Ordered toJson() const;
};

// "inbox.messages"; a hub that doesn't offer it gives the empty lists.
asio::awaitable<platform::Result<EarlierMessages, HubFailure>> earlierMessages(HubAPI& api);
// "inbox.mark": true sets a mark, false clears it, none leaves it. Nothing is retried here.
asio::awaitable<platform::Result<platform::Done, HubFailure>> mark(HubAPI& api, std::string key,
                                                                   std::optional<bool> read,
                                                                   std::optional<bool> archived,
                                                                   std::string clientId);

}  // namespace velto::kit
