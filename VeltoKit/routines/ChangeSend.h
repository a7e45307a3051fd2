#pragma once
// One change sent to the hub under its change key: a retry of the same change (equal `change`) carries the
// same clientId until the hub answers or surely never got it; another change takes the key. For the models that hold a `client` and a ChangeKeys.

#include <memory>
#include <optional>
#include <string>

#include <asio/awaitable.hpp>

#include "Platform/dispatch/WeakPtr.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/routines/ChangeKeys.h"

namespace velto::kit {

// `send(api, clientId)` runs only while the model lives and has a client; otherwise the change fails as
// not joined. The model is held weakly across the send, so one dropped meanwhile isn't kept.
template <class T, class Model, class Send, class Change = std::monostate>
asio::awaitable<platform::Result<T, HubFailure>> sendChange(platform::WeakPtr<Model> weak, ChangeKeys Model::*keys,
                                                             std::string key, Send send, Change change = {}) {
    std::shared_ptr<HubAPI> hub;
    std::string clientId;
    {
        Model* self = weak.get();
        if (!self) co_return HubFailure(HubError::notJoined());
        hub = self->client;
        clientId = ((*self).*keys).clientId(key, change);
    }
    std::optional<platform::Result<T, HubFailure>> outcome;
    if (!hub)
        outcome.emplace(HubFailure(HubError::notJoined()));
    else
        outcome.emplace(co_await send(*hub, clientId));
    if (Model* self = weak.get()) {
        if (*outcome)
            ((*self).*keys).answered(key, clientId);
        else
            ((*self).*keys).failed(key, clientId, outcome->error());
    }
    co_return std::move(*outcome);
}

}  // namespace velto::kit
