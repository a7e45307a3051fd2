/*
 * Fetches images from the hub as raw bytes. The public calls differ only in the path they build,
 * and picture sends the GET, applies the time limit and turns the reply into a plain string. The
 * api is held by reference across the suspension, so it has to outlive the call.
 */
#include "VeltoKit/hub/PictureCalls.h"

#include "Platform/foundation/JsonWrite.h"

namespace velto::kit {

namespace {

constexpr platform::Duration pictureLimit{30};

asio::awaitable<platform::Result<std::string, HubFailure>> picture(HubAPI& api, std::string path) {
    auto body = co_await api.request(HubAPI::Reading::kept, "GET", std::move(path), {}, std::nullopt, pictureLimit);
    if (!body) co_return body.error();
    // A reply without a body value becomes an empty string, so callers can get success with zero
    // bytes.
    co_return std::move(body).value().value_or(std::string());
}

}  // namespace

asio::awaitable<platform::Result<std::string, HubFailure>> photo(HubAPI& api, std::string attachmentId) {
    co_return co_await picture(api, "api/v1/attachments/" + HubAPI::segments({attachmentId}));
}

asio::awaitable<platform::Result<std::string, HubFailure>> attachmentThumbnail(HubAPI& api, std::string attachmentId) {
    co_return co_await picture(api, "api/v1/attachments/" + HubAPI::segments({attachmentId}) + "/thumbnail");
}

asio::awaitable<platform::Result<std::string, HubFailure>> tvLogo(HubAPI& api, std::string name) {
    co_return co_await picture(api, "api/v1/tv/logo/" + HubAPI::segments({name}));
}

asio::awaitable<platform::Result<std::string, HubFailure>> appIcon(HubAPI& api, std::string machine, std::string appId) {
    // Checked before any path is built: a machine of "a/b" fails here and no request goes out.
    if (machine.find('/') != std::string::npos || appId.find('/') != std::string::npos)
        co_return HubFailure(HubError::server(std::string(noAppIconWords)));
    co_return co_await picture(api, "api/v1/computers/" + HubAPI::segments({machine}) + "/apps/" +
                                        HubAPI::segments({appId}) + "/icon");
}

}  // namespace velto::kit
