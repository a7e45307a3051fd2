#include "VeltoKit/routines/ChangeKeys.h"

#include "Platform/foundation/Uuid.h"
#include "VeltoKit/connection/HubErrorRules.h"

namespace velto::kit {

ChangeKeys::ChangeKeys(ClientIds clientIds)
    : clientIds_(clientIds ? std::move(clientIds) : [] { return platform::Uuid::random().text(); }) {}

std::string ChangeKeys::clientId(const std::string& key) {
    auto it = held_.find(key);
    if (it == held_.end()) it = held_.emplace(key, clientIds_()).first;
    return it->second;
}

void ChangeKeys::failed(const std::string& key, const HubFailure& failure) {
    if (hubNeverGotIt(failure)) held_.erase(key);
}

}  // namespace velto::kit
