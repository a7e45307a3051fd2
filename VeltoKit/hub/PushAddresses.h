#pragma once
// The push, card and needs addresses that the client apps register with the hub, so that it can reach
// their phones. The tokens go to the hub and nowhere else. Each is a PUT or a DELETE with a JSON body
// (safe to send again), its reply read as any JSON.

#include <string>

#include <asio/awaitable.hpp>

#include "Platform/foundation/Result.h"
#include "VeltoKit/hub/HubAPI.h"

namespace velto::kit {

// PUT "api/v1/push" {token, sandbox}.
asio::awaitable<platform::Result<platform::Done, HubFailure>> savePushAddress(HubAPI& api, std::string token,
                                                                             bool sandbox);
// PUT "api/v1/cards/start" {token, install, sandbox}.
asio::awaitable<platform::Result<platform::Done, HubFailure>> saveCardStartAddress(HubAPI& api, std::string token,
                                                                                  std::string install, bool sandbox);
// DELETE "api/v1/cards/start" {install}.
asio::awaitable<platform::Result<platform::Done, HubFailure>> removeCardStartAddress(HubAPI& api, std::string install);
// PUT "api/v1/chats/" + chat + "/card" {token, runId, install, sandbox}.
asio::awaitable<platform::Result<platform::Done, HubFailure>> saveCardAddress(HubAPI& api, std::string token,
                                                                             std::string chatId, std::string runId,
                                                                             std::string install, bool sandbox);
// PUT "api/v1/needs/start" {token, install, sandbox}.
asio::awaitable<platform::Result<platform::Done, HubFailure>> saveNeedsStartAddress(HubAPI& api, std::string token,
                                                                                   std::string install, bool sandbox);
// DELETE "api/v1/needs/start" {install}: the needs card's address goes with it.
asio::awaitable<platform::Result<platform::Done, HubFailure>> removeNeedsAddresses(HubAPI& api, std::string install);
// PUT "api/v1/needs/card" {token, install, sandbox}.
asio::awaitable<platform::Result<platform::Done, HubFailure>> saveNeedsAddress(HubAPI& api, std::string token,
                                                                              std::string install, bool sandbox);

}  // namespace velto::kit
