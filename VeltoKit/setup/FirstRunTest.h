#pragma once
// The first test chat: the fixed first message, the record of the attempt, and what the reply shows.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/foundation/ChatThread.h"
#include "VeltoKit/foundation/Message.h"

namespace velto::kit::setup {

struct FirstRunTest {
    static constexpr std::string_view prompt = "Hi! I'm setting up Velto. Could you send me a short hello?";

    struct Replied {
        std::string text;
        bool operator==(const Replied&) const = default;
    };
    struct Waiting {
        bool operator==(const Waiting&) const = default;
    };
    struct Failed {
        bool operator==(const Failed&) const = default;
    };
    using Evidence = std::variant<Replied, Waiting, Failed>;

    BotID bot = BotID::claude();
    std::string clientID;
    platform::Date startedAt;
    std::optional<std::string> chatID;
    std::optional<std::string> replyID;

    FirstRunTest(BotID bot, std::string clientID, platform::Date startedAt)
        : bot(std::move(bot)), clientID(std::move(clientID)), startedAt(startedAt) {}

    // Whether the message is the test bot's reply in that chat.
    bool isReply(const Message& message, std::string_view chatID) const;
    // Records the chat and the reply when the thread is the test chat.
    bool confirm(const ChatThread& thread);
    Evidence evidence(const Message* message) const;

    // Times in the hub's text form.
    static FirstRunTest read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const FirstRunTest&) const = default;
};

}  // namespace velto::kit::setup
