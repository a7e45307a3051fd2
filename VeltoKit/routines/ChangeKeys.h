#pragma once
// The clientIds of changes in flight, by change key ("run " + routine id): a change sent again under
// its key carries the same clientId until the hub answers or surely never got it. Main loop only.

#include <functional>
#include <map>
#include <string>

#include "VeltoKit/connection/HubFailure.h"

namespace velto::kit {

class ChangeKeys {
public:
    using ClientIds = std::function<std::string()>;

    // `clientIds` makes a new clientId; a random UUID's text when none is given.
    explicit ChangeKeys(ClientIds clientIds = {});

    // The clientId held under the key, else a new one, now held.
    std::string clientId(const std::string& key);
    // The hub answered: the key is forgotten.
    void answered(const std::string& key) { held_.erase(key); }
    // Forgotten only when the hub surely never got the request.
    void failed(const std::string& key, const HubFailure& failure);

    const std::map<std::string, std::string>& held() const { return held_; }

private:
    ClientIds clientIds_;
    std::map<std::string, std::string> held_;
};

}  // namespace velto::kit
