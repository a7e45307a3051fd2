#pragma once
// What the bots check needs of a chat engine: its bots, its connection and a reconnect now. The adapter
// over the chat engine lives beside it (ChatEngineBots.h); tests give their own engine.

#include <vector>

#include "VeltoKit/chat/ChatEngineTypes.h"
#include "VeltoKit/foundation/Bot.h"

namespace velto::kit {

class BotsEngine {
public:
    virtual ~BotsEngine() = default;
    // The engine object this stands for: two adapters over one engine give the same.
    virtual const void* identity() const = 0;
    virtual const std::vector<Bot>& bots() const = 0;
    virtual HubConnection connection() const = 0;
    virtual void retryNow() = 0;
};

}  // namespace velto::kit
