#pragma once
// The interface through which the kit talks to the hub; HubClient is its implementation, tests give fakes.
//
// Calls are asynchronous: coroutines on the main loop (`asio::awaitable<Result<...>>`); the
// implementation hops to the background for the HTTP work. Every other hub call of the kit is a free
// function over `action` (for example `hubModules(api)`), so it works with any implementation.
//
// Implementations that override one `action` overload should say `using HubAPI::action;` so the
// others stay visible.

#include <chrono>
#include <string>
#include <string_view>
#include <variant>

#include <asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "Platform/foundation/Date.h"
#include "Platform/foundation/Json.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/hub/HubError.h"

namespace velto::kit {

// A hub call fails with the client's own error, or with the decoder's when the reply doesn't read as the
// wanted record; either is passed to the caller unchanged.
using HubFailure = std::variant<HubError, platform::json::DecodeError>;

class HubAPI {
public:
    virtual ~HubAPI() = default;

    // A named action: POST "api/v1/actions/" + name with `input` as the JSON body (an empty object for
    // actions without input); gives the reply's bytes. Time limit 20 s.
    virtual asio::awaitable<platform::Result<std::string, HubFailure>> action(std::string name,
                                                                              nlohmann::json input) = 0;
    // The same with the caller's time limit; unless overridden, the limit is dropped.
    virtual asio::awaitable<platform::Result<std::string, HubFailure>> action(std::string name, nlohmann::json input,
                                                                              platform::Duration timeout) {
        (void)timeout;
        co_return co_await action(std::move(name), std::move(input));
    }

    // A named action whose reply is read with the hub decoder as T.
    template <class T>
    asio::awaitable<platform::Result<T, HubFailure>> actionAs(std::string name, nlohmann::json input) {
        auto reply = co_await action(std::move(name), std::move(input));
        if (!reply) co_return reply.error();
        auto read = platform::json::decode<T>(reply.value());
        if (!read) co_return HubFailure(read.error());
        co_return std::move(read).value();
    }
};

}  // namespace velto::kit
