#pragma once
// The client's copy of what the hub knows about bots, chats and the loaded threads: one plain value that
// the chat engine keeps on the main thread and folds every hub event into.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <unicode/uversion.h>

#include "Platform/foundation/DateValue.h"
#include "VeltoKit/chat/BotQuestion.h"
#include "VeltoKit/chat/ChatAtWork.h"
#include "VeltoKit/chat/ChatGroup.h"
#include "VeltoKit/foundation/Bot.h"
#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/foundation/Chat.h"
#include "VeltoKit/foundation/Message.h"
#include "VeltoKit/foundation/StatusWord.h"

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace velto::kit {

// Taken by reference only; their users include them.
struct ChatThread;
struct HubEvent;
class LiveUpdate;
struct MessagePatch;
struct TextDelta;

// A message's text length after the last delta applied to it.
struct StreamedLength {
    int64_t utf8 = 0;
    int64_t utf16 = 0;
    bool operator==(const StreamedLength&) const = default;
};

struct ChatState {
    using Settings = std::map<std::string, std::string>;
    // A message id is unique only within its chat: (chat id, message id).
    using MessageKey = std::pair<std::string, std::string>;

    std::vector<Bot> bots;   // in the hub's order
    bool botsKnown = false;  // a list of bots has been taken, maybe an empty one
    std::optional<BotID> newChatBot;
    std::vector<Chat> chats;                                        // newest update first
    std::map<std::string, std::vector<Message>, std::less<>> threads;  // oldest first; loaded chats only
    std::map<std::string, Settings, std::less<>> settings;
    std::map<MessageKey, StreamedLength> streamedLength;
    int64_t chatsRevision = 0;  // rises with each change of `chats` made here

    // Lookups.
    const Chat* chat(std::string_view id) const;
    // The first bot with the id; an unknown id finds only an unknown id with the same text.
    const Bot* bot(const BotID& id) const;
    // The last message before the first open one (the last message when none is open); none when the
    // first is open or nothing is loaded. A thread is read after it instead of whole.
    std::optional<std::string> settledAnchor(std::string_view chatID) const;
    // The loaded thread with a page read after `anchor` put after what stays of it: the messages up to
    // the anchor (the anchor too, unless the answer carries it), less those the answer carries. A whole
    // thread (no page mark) as it is; none when the anchor isn't held.
    std::optional<std::vector<Message>> messages(std::string_view chatID, std::string_view anchor,
                                                 const ChatThread& answer) const;
    // The loaded thread with each message put in: in place by id, else at the end; none when not loaded.
    std::optional<std::vector<Message>> messages(std::string_view chatID, const std::vector<Message>& with) const;
    // A fresh list read while events kept coming, merged with the stored one; `askedAt` is when it was
    // asked for. Stable: fresh order, then the stored chats kept, then newest first.
    static std::vector<Chat> merged(const std::vector<Chat>& stored, const std::vector<Chat>& fresh,
                                    platform::Date askedAt);

    // The waiting questions of the chat's loaded thread, newest first.
    std::vector<BotQuestion> questions(std::string_view chatID) const;
    // The busy chats, each with its first open message and the last waiting question of the first open
    // message that has one; the earliest started reply first, chats without a reply last, ties by id.
    std::vector<ChatAtWork> chatsAtWork() const;

    // The chats whose title or preview holds the search (trimmed of blanks), ignoring case but not
    // accents, in the user's locale; every chat for an empty search.
    std::vector<Chat> chatsMatching(std::string_view search) const;
    // The matching chats grouped: by project ("No project" last), by bot, or by day ("Today",
    // "Yesterday", "Earlier" in the calendar's zone); one untitled group for none; no group when nothing
    // matches.
    std::vector<ChatGroup> chatGroups(ChatGrouping by, std::string_view search, platform::Date now,
                                      const icu::Calendar& calendar) const;
    // The newest chats up to `count` (none below 1), each resting, working or needing the user.
    std::vector<RecentChat> recentChats(int64_t count) const;

    // Changes. `apply` answers the id of a chat whose thread must be read again.
    std::optional<std::string> apply(const HubEvent& event);
    void setBots(std::vector<Bot> list);
    void setChats(std::vector<Chat> list);
    void setThread(const ChatThread& thread);
    void forget(std::string_view chatID);
    void markRead(std::string_view chatID);
    void setSettings(Settings values, const std::string& chatID);

    // The known bot's name, else the id's display name.
    std::string name(const BotID& of) const;
    // The known bot's status word, else unknown.
    StatusWord status(const BotID& of) const;
    // The bots in their order; before the hub has listed any, hermes, claude and codex; none once it
    // said it has none.
    std::vector<BotID> botChoices() const;
    // Every bot with none or true; only the made ones with false.
    std::vector<BotID> chatBots(std::optional<bool> providersAsBots) const;

    // Over everything but `streamedLength` and `chatsRevision`.
    bool operator==(const ChatState& other) const;

private:
    void put(const Chat& chat);
    std::optional<std::string> applyDelta(const TextDelta& delta);
    std::optional<std::string> applyUpdate(const LiveUpdate& update);
    std::optional<std::string> applyPatch(const MessagePatch& patch);
};

}  // namespace velto::kit
