#pragma once
// The last known bots, chat list and recent threads, kept in "Chats.json" beside the unsent work, so the
// chat screens show something at once when the app starts, before the hub answers. A serialised owner:
// its calls run one at a time, in the order made, on the background pool, and answer on the main loop.
// Every failure is logged and swallowed; the hub holds everything the file holds.
//
// A thread read back holds at most its newest `messagesKept` messages, and its session updates lack the
// fields the file leaves out (url, pattern, parentToolUseId, automaticApprovalCategory).

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/dispatch/Awaitable.h"
#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/foundation/Bot.h"
#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/foundation/Chat.h"
#include "VeltoKit/foundation/ChatThread.h"

namespace velto::platform {
class BackgroundPool;
}

namespace velto::kit {

class ChatCache {
public:
    static constexpr std::size_t threadsKept = 30;
    static constexpr std::size_t messagesKept = 80;
    static constexpr const char* fileName = "Chats.json";

    struct Contents {
        std::vector<Bot> bots;
        bool botsKnown = false;
        std::optional<BotID> newChatBot;
        std::vector<Chat> chats;
        std::vector<ChatThread> threads;
        std::optional<platform::Date> savedAt;  // when the contents were last current
    };

    // Touches nothing on disk. The pool must outlive the cache's calls.
    ChatCache(std::filesystem::path folder, platform::BackgroundPool& pool);

    const std::filesystem::path& file() const;

    // None, silently, when there is no readable file or it is of another version; none with a logged
    // line when it doesn't decode (the file stays).
    platform::Awaitable<std::optional<Contents>> load();
    // Never fails to its caller: a failed write is logged and the old file stays as it was.
    platform::Awaitable<void> save(Contents contents);
    // Deletes the file; a failure (no file) is ignored.
    platform::Awaitable<void> remove();

    // The file's reading and writing, as the owner does them (for the fuzz target and the benchmark).
    static std::string encode(const Contents& contents);
    // An error of the text's reading; none for a file of another version.
    static platform::Result<std::optional<Contents>, platform::json::DecodeError> decode(const std::string& bytes);

    struct Owner;

private:
    std::shared_ptr<Owner> owner_;
};

}  // namespace velto::kit
