#pragma once
// HubAPI's named actions read as records: the JSON reading their replies need, kept out of HubAPI.h so
// that a caller of the plain calls doesn't compile it.

#include <string>
#include <utility>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/hub/HubAPI.h"

namespace velto::kit {

template <class T>
HubAPI::Call<T> HubAPI::actionAs(std::string name, platform::json::Ordered input) {
    co_return readReply<T>(co_await action(std::move(name), std::move(input)));
}

template <class T>
HubAPI::Call<T> HubAPI::actionAs(std::string name, platform::json::Ordered input, platform::Duration timeout) {
    co_return readReply<T>(co_await action(std::move(name), std::move(input), timeout));
}

template <class T>
HubAPI::Call<T> HubAPI::requestAs(std::string method, std::string path, Query query,
                                  std::optional<platform::json::Ordered> body, std::optional<platform::Duration> limit) {
    auto reply = co_await request(Reading::kept, std::move(method), std::move(path), std::move(query), std::move(body),
                                  limit);
    if (!reply) co_return reply.error();
    // A kept read always has a body; none would read as an empty one.
    co_return readReply<T>(std::move(reply).value().value_or(std::string()));
}

template <class T>
platform::Result<T, HubFailure> HubAPI::readReply(platform::Result<std::string, HubFailure> reply) {
    if (!reply) return reply.error();
    auto read = platform::json::decode<T>(platform::json::PaddedBytes(reply.value()));
    if (!read) return HubFailure(read.error());
    return std::move(read).value();
}

}  // namespace velto::kit
