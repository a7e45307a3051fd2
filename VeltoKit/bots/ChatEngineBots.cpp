/*
 * Passes each call straight on to the held chat engine, whose full type is needed only here.
 */
#include "VeltoKit/bots/ChatEngineBots.h"

#include "VeltoKit/chat/ChatEngine.h"

namespace velto::kit {

const std::vector<Bot>& ChatEngineBots::bots() const { return engine_->bots(); }

HubConnection ChatEngineBots::connection() const { return engine_->connection(); }

void ChatEngineBots::retryNow() { engine_->retryNow(); }

}  // namespace velto::kit
