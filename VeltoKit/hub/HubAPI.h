#pragma once
// The interface through which the kit talks to the hub; HubClient is its implementation, tests give fakes.
//
// Calls are asynchronous: coroutines on the main loop (`asio::awaitable<Result<...>>`); the
// implementation hops to the background for the HTTP work. Every other hub call of the kit is a free
// function over `action` (for example `hubModules(api)`), so it works with any implementation.
//
// An implementation provides hello, events and the plain `action` itself; the other members have
// defaults that fall back to an older member, so an older implementation still serves newer calls.
// Implementations that override one `action` overload should say `using HubAPI::action;` so the
// others stay visible.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "Platform/foundation/Date.h"
#include "Platform/foundation/Json.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/connection/HubError.h"
#include "VeltoKit/connection/HubFailure.h"
#include "VeltoKit/hub/HubEventStream.h"

namespace velto::kit {

// The reply of hello(): the hub's protocol and the lowest app protocol it accepts.
struct HubHello {
    std::int64_t hubProtocol = 0;
    std::int64_t minAppProtocol = 0;
    bool operator==(const HubHello&) const = default;
    static HubHello read(const platform::json::Obj& o) {
        return HubHello{o.required<std::int64_t>("protocol"), o.required<std::int64_t>("minAppProtocol")};
    }
};

class HubAPI {
public:
    virtual ~HubAPI() = default;

    // The hub's protocol; none when the hub is too old to say.
    virtual asio::awaitable<platform::Result<std::optional<HubHello>, HubFailure>> hello() = 0;

    // The hub's live events. Returns at once; the reading starts on `executor`, the loop that then
    // reads the events, and stops when the stream is dropped.
    virtual HubEventStream events(asio::any_io_executor executor) = 0;

    // A named action: POST "api/v1/actions/" + name with `input` as the JSON body (an empty object for
    // actions without input), its keys in the order they were put in; gives the reply's bytes. Time limit 20 s.
    virtual asio::awaitable<platform::Result<std::string, HubFailure>> action(std::string name,
                                                                              nlohmann::ordered_json input) = 0;
    // The same with the caller's time limit; unless overridden, the limit is dropped.
    virtual asio::awaitable<platform::Result<std::string, HubFailure>> action(std::string name,
                                                                              nlohmann::ordered_json input,
                                                                              platform::Duration timeout) {
        (void)timeout;
        co_return co_await action(std::move(name), std::move(input));
    }

    // This device's network changed: what was learnt of the route no longer holds. Never fails.
    virtual asio::awaitable<void> networkChanged() { co_return; }

    // A named action whose reply is read with the hub decoder as T.
    template <class T>
    asio::awaitable<platform::Result<T, HubFailure>> actionAs(std::string name, nlohmann::ordered_json input) {
        auto reply = co_await action(std::move(name), std::move(input));
        if (!reply) co_return reply.error();
        auto read = platform::json::decode<T>(reply.value());
        if (!read) co_return HubFailure(read.error());
        co_return std::move(read).value();
    }
};

}  // namespace velto::kit
