#pragma once
// The pictures the hub serves beside its records, as the bytes it sent: conditional reads with a time
// limit of 30 s. Ids go into the path one escaped segment each.

#include <string>
#include <string_view>

#include <asio/awaitable.hpp>

#include "Platform/foundation/Result.h"
#include "VeltoKit/hub/HubAPI.h"

namespace velto::kit {

inline constexpr std::string_view noAppIconWords = "That app has no icon.";

// GET "api/v1/attachments/" + id.
asio::awaitable<platform::Result<std::string, HubFailure>> photo(HubAPI& api, std::string attachmentId);
// GET "api/v1/attachments/" + id + "/thumbnail".
asio::awaitable<platform::Result<std::string, HubFailure>> attachmentThumbnail(HubAPI& api, std::string attachmentId);
// GET "api/v1/tv/logo/" + name.
asio::awaitable<platform::Result<std::string, HubFailure>> tvLogo(HubAPI& api, std::string name);
// GET "api/v1/computers/" + machine + "/apps/" + appId + "/icon"; an id holding a slash sends nothing and
// fails with noAppIconWords.
asio::awaitable<platform::Result<std::string, HubFailure>> appIcon(HubAPI& api, std::string machine, std::string appId);

}  // namespace velto::kit
