#include "VeltoKit/chat/ActionIds.h"

#include <asio/awaitable.hpp>

#include "VeltoKit/connection/HubErrorRules.h"

namespace velto::kit {

platform::Awaitable<platform::Result<platform::Done, HubFailure>> withActionId(ActionIdsOf ids,
                                                                               std::string key,
                                                                               std::function<std::string()> newId,
                                                                               ActionCall call) {
    // Kept before the call, so a second tap while it waits finds it.
    std::string clientId;
    if (auto* kept = ids()) {
        auto found = kept->find(key);
        if (found == kept->end()) found = kept->emplace(key, newId()).first;
        clientId = found->second;
    } else {
        clientId = newId();
    }
    auto done = co_await call(clientId);
    const bool over = done || hubNeverGotIt(done.error());
    // Only the id this call used: a later press may have made a new one meanwhile.
    if (auto* kept = ids(); kept && over) {
        if (auto now = kept->find(key); now != kept->end() && now->second == clientId) kept->erase(now);
    }
    co_return done;
}

}  // namespace velto::kit
