#pragma once
// The updater's fetcher on the HTTP session: nothing kept between runs, redirects followed with each hop
// held to the update address rule, a transfer that stalls for 20 s ended.

#include <memory>

#include "Platform/net/HttpSession.h"
#include "VeltoKit/updater/UpdateFetching.h"

namespace velto::kit {

class URLSessionFetcher final : public UpdateFetching {
public:
    static constexpr int maxRedirects = 10;

    URLSessionFetcher();
    explicit URLSessionFetcher(platform::HttpSession::Options options);

    asio::awaitable<platform::Result<std::string, UpdateError>> manifestData(std::string url) override;
    asio::awaitable<platform::Result<platform::Done, UpdateError>> download(std::string url, std::filesystem::path to,
                                                                            std::optional<int64_t> listedSize,
                                                                            Progress progress) override;

private:
    std::shared_ptr<platform::HttpSession> session_;
};

}  // namespace velto::kit
