#pragma once
// The clientIds of changes in flight, by change key ("run " + routine id): the same change sent again
// under its key carries the same clientId until the hub answers or surely never got it. A different
// change under that key (another new job, another edit, a run of a job that has run since) gets its own
// and takes the key's place, so the hub never takes it for the earlier one. One entry per key. Main
// loop only.

#include <any>
#include <functional>
#include <map>
#include <string>
#include <variant>

#include "VeltoKit/connection/HubFailure.h"

namespace velto::kit {

class ChangeKeys {
public:
    using ClientIds = std::function<std::string()>;

    // The change whose fate is unknown under a key, with what it asked.
    struct Held {
        std::string clientId;
        std::any change;
        bool (*same)(const std::any& held, const std::any& asked);
    };

    // `clientIds` makes a new clientId; a random UUID's text when none is given.
    explicit ChangeKeys(ClientIds clientIds = {});

    // The clientId held under the key for an equal change, else a new one, now held in its place.
    template <class Change = std::monostate>
    std::string clientId(const std::string& key, const Change& change = {}) {
        return clientIdFor(key, Held{{}, change, &same<Change>});
    }
    // The hub answered the change sent under `clientId`: forgotten, unless a later change took the key.
    void answered(const std::string& key, const std::string& clientId);
    // Forgotten only when the hub surely never got the request.
    void failed(const std::string& key, const std::string& clientId, const HubFailure& failure) {
        if (neverGotIt(failure)) answered(key, clientId);
    }

    const std::map<std::string, Held>& held() const { return held_; }

private:
    template <class Change>
    static bool same(const std::any& held, const std::any& asked) {
        const auto* a = std::any_cast<Change>(&held);
        const auto* b = std::any_cast<Change>(&asked);
        return a && b && *a == *b;
    }
    std::string clientIdFor(const std::string& key, Held asked);
    static bool neverGotIt(const HubFailure& failure);

    ClientIds clientIds_;
    std::map<std::string, Held> held_;
};

}  // namespace velto::kit
