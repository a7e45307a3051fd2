#pragma once
// What screens put into their snapshots, part by part, for the host apps' build functions. Main loop
// only; they change the snapshot in place and never fail.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "VeltoKit/chat/ChatState.h"
#include "VeltoKit/chat/Route.h"
#include "VeltoKit/chat/ChatEngineTypes.h"
#include "VeltoKit/foundation/Chat.h"
#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/foundation/StatusWord.h"
#include "VeltoKit/screens/ScreenSnapshot.h"

namespace velto::kit {
class ChatEngine;
}

namespace velto::kit::ScreenParts {

// The bots screen: counts of the bot choices and of those online, then either their rows or, for an
// opened bot (known or not), its item and title. The state is left as it was.
void bots(const ChatState& state, const std::function<StatusWord(const BotID&)>& status,
          const std::optional<BotID>& open, ScreenSnapshot& into);

// The chats screen, by its route: a new chat's item, title and project; the list (counts, rows of `listed`,
// and a state that follows the engine's chats, not `listed`); or one chat's item, title and project. The
// result holds the screen's problem texts ("Chat not found").
std::vector<std::string> chat(const ChatEngine& engine, const std::vector<Chat>& listed,
                              const std::optional<Route>& route, ScreenSnapshot& into);

// The engine's problems, its own first, then the connection's.
std::vector<std::string> trouble(const ChatEngine& engine);

// The same two over the engine's observed reads, for a host that holds them apart from an engine.
struct ChatReads {
    const ChatState& state;
    HubConnection connection;
    const std::optional<std::string>& problem;
    const std::optional<std::string>& newChatProject;

    static ChatReads of(const ChatEngine& engine);
};
std::vector<std::string> chat(const ChatReads& engine, const std::vector<Chat>& listed,
                              const std::optional<Route>& route, ScreenSnapshot& into);
std::vector<std::string> trouble(const ChatReads& engine);

}  // namespace velto::kit::ScreenParts
