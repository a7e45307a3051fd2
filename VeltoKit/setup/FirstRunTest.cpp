/*
 * Follows one test chat from its first message to the bot's answer. confirm ties the attempt to a
 * thread by storing the chat and reply ids, and evidence then judges that reply by its status;
 * without both ids it gives Waiting. read and toJson carry the record, ids included, in and out of
 * JSON.
 */
#include "VeltoKit/setup/FirstRunTest.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/chat/ChatMembers.h"
#include "VeltoKit/foundation/HubTimeText.h"
#include "Platform/foundation/Utf8.h"

namespace velto::kit::setup {

using platform::json::Obj;

bool FirstRunTest::isReply(const Message& message, std::string_view chat) const {
    if (message.chatId != chat || message.role != Message::Role::bot || message.sender || message.switched)
        return false;
    // The writer is the message's own bot, else the run's, else the test bot, so a reply that
    // names no bot counts as the test bot's. It must still carry a run.
    const BotID& writer = message.bot ? *message.bot : message.run && message.run->bot ? *message.run->bot : bot;
    return writer == bot && message.run.has_value();
}

bool FirstRunTest::confirm(const ChatThread& thread) {
    const Chat& chat = thread.chat;
    // A second member bot rules the chat out, since another bot could have answered. Nothing is
    // stored until every check has passed, so a false leaves earlier ids as they were.
    if (!(chat.bot == bot) || memberBots(chat).size() >= 2 || thread.messages.size() < 2) return false;
    const Message& first = thread.messages[0];
    if (first.role != Message::Role::you || first.sender || first.text != prompt) return false;
    const Message& second = thread.messages[1];
    if (!isReply(second, chat.id)) return false;
    chatID = chat.id;
    replyID = second.id;
    return true;
}

FirstRunTest::Evidence FirstRunTest::evidence(const Message* message) const {
    if (!chatID || !message || !replyID) return Waiting{};
    if (message->id != *replyID || !isReply(*message, *chatID)) return Waiting{};
    switch (message->status.kind()) {
    case MessageStatus::Case::done: {
        auto text = platform::trimWhitespace(message->text);
        // A finished reply of blanks alone counts as failed, since it has no text to show.
        if (text.empty()) return Failed{};
        return Replied{std::string(text)};
    }
    case MessageStatus::Case::failed:
    case MessageStatus::Case::stopped: return Failed{};
    default: return Waiting{};
    }
}

FirstRunTest FirstRunTest::read(const Obj& o) {
    FirstRunTest test(o.required<BotID>("bot"), o.required<std::string>("clientID"),
                      o.required<platform::Date>("startedAt"));
    test.chatID = o.optional<std::string>("chatID");
    test.replyID = o.optional<std::string>("replyID");
    return test;
}

platform::json::Ordered FirstRunTest::toJson() const {
    platform::json::Ordered out = platform::json::Ordered::object();
    out["bot"] = bot.rawValue();
    out["clientID"] = clientID;
    out["startedAt"] = hubTimeText(startedAt);
    platform::json::putOptional(out, "chatID", chatID);
    platform::json::putOptional(out, "replyID", replyID);
    return out;
}

}  // namespace velto::kit::setup
