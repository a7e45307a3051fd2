#pragma once
// One message of a chat: the user's words or a bot's reply with its run and session updates.

#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/foundation/RunCard.h"
#include "VeltoKit/foundation/AcpUpdate.h"
#include "VeltoKit/foundation/Attachment.h"
#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/foundation/HeapOptional.h"
#include "VeltoKit/foundation/MessageRun.h"
#include "VeltoKit/foundation/MessageStatus.h"
#include "VeltoKit/foundation/SharedList.h"
#include "VeltoKit/foundation/SharedText.h"

namespace velto::kit {

// A chat passing from one bot to another.
struct BotSwitch {
    BotID from = BotID::claude();
    BotID to = BotID::claude();

    static BotSwitch read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const BotSwitch&) const = default;
};

struct Message {
    enum class Role { you, bot };
    // On its own a role takes only its two words; inside a message anything but "you" is a bot.
    static std::optional<Role> roleFromRaw(std::string_view text);
    static std::string rawValue(Role role) { return role == Role::you ? "you" : "bot"; }

    std::string id;
    std::string chatId;
    Role role = Role::bot;
    // Text and updates are shared between copies until one writes: a streaming reply grows in place
    // when no other copy holds it.
    SharedText text;
    MessageStatus status = MessageStatus::done();
    std::string detail;
    std::vector<std::string> activity;
    SharedList<AcpUpdate> updates;
    std::vector<Attachment> attachments;
    std::optional<MessageRun> run;
    std::optional<std::string> sender;
    std::optional<BotSwitch> switched;
    std::optional<BotID> bot;
    // Seldom there and large, so kept on the heap.
    HeapOptional<RunCard> card;
    std::optional<std::string> inCard;
    std::optional<std::string> aboutRun;
    platform::Date createdAt;
    platform::Date updatedAt;

    // The later of the run's start and createdAt (createdAt on a tie).
    platform::Date workStart() const;
    // From workStart to the earlier of the run's end and updatedAt; negative when the start is later.
    double workTime() const;
    // The bot that wrote this message: its own, else its run's, else the chat's.
    BotID writer(const BotID& chatBot) const;

    static Message read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const Message&) const = default;
};

}  // namespace velto::kit
