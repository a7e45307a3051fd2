/*
 * Keeps one clientId per change key, so that a repeated change is sent under the id it had before.
 */
#include "VeltoKit/routines/ChangeKeys.h"

#include "Platform/foundation/Uuid.h"
#include "VeltoKit/connection/HubErrorRules.h"

namespace velto::kit {

ChangeKeys::ChangeKeys(ClientIds clientIds)
    : clientIds_(clientIds ? std::move(clientIds) : [] { return platform::Uuid::random().text(); }) {}

std::string ChangeKeys::clientIdFor(const std::string& key, Held asked) {
    // The held entry's own `same` compares, so a change of another type under this key counts as
    // different.
    if (auto it = held_.find(key); it != held_.end() && it->second.same(it->second.change, asked.change))
        return it->second.clientId;
    asked.clientId = clientIds_();
    return held_.insert_or_assign(key, std::move(asked)).first->second.clientId;
}

void ChangeKeys::answered(const std::string& key, const std::string& clientId) {
    // A late answer to a replaced change finds another clientId here and leaves the newer entry
    // alone.
    if (auto it = held_.find(key); it != held_.end() && it->second.clientId == clientId) held_.erase(it);
}

bool ChangeKeys::neverGotIt(const HubFailure& failure) { return hubNeverGotIt(failure); }

}  // namespace velto::kit
