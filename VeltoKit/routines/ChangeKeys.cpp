#include "VeltoKit/routines/ChangeKeys.h"

#include <algorithm>

#include "Platform/foundation/Uuid.h"
#include "VeltoKit/connection/HubErrorRules.h"

namespace velto::kit {

namespace {

auto sameAs(const ChangeKeys::Held& asked) {
    return [&asked](const ChangeKeys::Held& h) { return h.same(h.change, asked.change); };
}

}  // namespace

ChangeKeys::ChangeKeys(ClientIds clientIds)
    : clientIds_(clientIds ? std::move(clientIds) : [] { return platform::Uuid::random().text(); }) {}

std::string ChangeKeys::clientIdFor(const std::string& key, Held asked) {
    auto& changes = held_[key];
    if (auto it = std::find_if(changes.begin(), changes.end(), sameAs(asked)); it != changes.end()) return it->clientId;
    asked.clientId = clientIds_();
    changes.push_back(std::move(asked));
    return changes.back().clientId;
}

void ChangeKeys::forget(const std::string& key, const Held& asked) {
    auto it = held_.find(key);
    if (it == held_.end()) return;
    std::erase_if(it->second, sameAs(asked));
    if (it->second.empty()) held_.erase(it);
}

bool ChangeKeys::neverGotIt(const HubFailure& failure) { return hubNeverGotIt(failure); }

}  // namespace velto::kit
