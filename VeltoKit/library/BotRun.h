#pragma once
// A bot's recent runs as its tile shows them: a chat it works in, one where it waits for the user, or
// how its last run ended; and the words of a bot control's current choice.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "VeltoKit/foundation/Bot.h"
#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/foundation/Chat.h"
#include "VeltoKit/foundation/StatusWord.h"

namespace velto::kit {

struct ChatState;

enum class BotRunState { working, asking, done, failed, stopped };

// "Working", "Asking", "Done", "Failed", "Stopped".
std::string_view words(BotRunState state);
// working, needsYou, resting, failed, resting.
StatusWord statusWord(BotRunState state);

struct BotRun {
    Chat chat;
    BotRunState state = BotRunState::done;
    platform::Date at;

    const std::string& id() const { return chat.id; }
    bool operator==(const BotRun&) const = default;
};

// The bot's chats at work (in their own order), then its finished chats newest first, at most `limit`
// (none below 1); one run per chat.
std::vector<BotRun> recentRuns(const ChatState& state, const BotID& of, int64_t limit);

// The name of the choice holding the control's value, else the value itself.
std::string defaultWords(const BotControl& control);

}  // namespace velto::kit
