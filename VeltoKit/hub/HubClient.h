#pragma once
// The kit's one road to the hub: builds each request with the key and the route header, reads it
// conditionally, sends it on the chosen route, follows a move, resends once where that is safe, and
// turns failures into HubError.

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/cancellation_signal.hpp>

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/dispatch/Clock.h"
#include "Platform/log/Logger.h"
#include "Platform/net/HttpSession.h"
#include "VeltoKit/hub/ETags.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubRoutes.h"
#include "VeltoKit/connection/HubSignals.h"
#include "VeltoKit/hub/StreamCursor.h"

namespace velto::kit {

// The running background ask for the hub's addresses; a newer one replaces an older one.
class AddressAsk {
public:
    ~AddressAsk();
    void replace(std::shared_ptr<asio::cancellation_signal> signal, asio::any_io_executor ex);

private:
    std::mutex lock_;
    std::shared_ptr<asio::cancellation_signal> running_;
    std::optional<asio::any_io_executor> executor_;
};

class HubClient : public HubAPI {
public:
    static constexpr std::string_view lookOnlyWords = "This copy of Velto only looks, so it changed nothing.";
    static constexpr int appProtocol = 2;
    static const platform::Url& localAddress();

    // A session given serves both requests and the stream; none takes the shared ones.
    HubClient(platform::Url address, std::string key, std::shared_ptr<platform::HttpSession> session, bool lookOnly,
              std::shared_ptr<HubRoutes> routes, platform::Clock& clock, HubSignals& signals = HubSignals::shared());

    static std::optional<platform::Url> builtInAddress(std::optional<std::string_view> text);

    const platform::Url& address() const { return address_; }
    bool lookOnly() const { return lookOnly_; }
    const std::shared_ptr<StreamCursor>& cursor() const { return cursor_; }
    const std::shared_ptr<HubRoutes>& routes() const { return routes_; }

    // A request for `path` (code-written path text; put outside text in with `segments`).
    platform::HttpRequest build(std::string method, std::string_view path,
                                std::vector<std::pair<std::string, std::string>> query = {},
                                std::optional<nlohmann::json> body = {},
                                std::optional<platform::Duration> timeout = {}) const;
    // Path text of outside pieces, each escaped as one segment.
    static std::string segments(const std::vector<std::string>& pieces);

    // The request's reply body, read with the status rule.
    asio::awaitable<platform::Result<std::string, HubFailure>> request(std::string method, std::string path,
                                                                      std::vector<std::pair<std::string, std::string>> query,
                                                                      std::optional<nlohmann::json> body,
                                                                      std::optional<platform::Duration> timeout);
    template <class T>
    asio::awaitable<platform::Result<T, HubFailure>> requestAs(std::string method, std::string path) {
        auto reply = co_await request(std::move(method), std::move(path), {}, std::nullopt, std::nullopt);
        if (!reply) co_return reply.error();
        auto read = platform::json::decode<T>(reply.value());
        if (!read) co_return HubFailure(read.error());
        co_return std::move(read).value();
    }

    asio::awaitable<platform::Result<std::string, HubFailure>> fetch(platform::HttpRequest request);
    asio::awaitable<platform::Result<platform::HttpReply, HubError>> deliver(platform::HttpRequest request);
    asio::awaitable<platform::Result<platform::HttpReply, HubError>> sendOnce(platform::HttpRequest request);
    static platform::HttpRequest applying(const RouteChoice& choice, platform::HttpRequest request);
    static bool isSafeToRepeat(const platform::HttpRequest& request);

    using HubAPI::action;
    asio::awaitable<platform::Result<std::string, HubFailure>> action(std::string name, nlohmann::json input) override;
    asio::awaitable<platform::Result<std::string, HubFailure>> action(std::string name, nlohmann::json input,
                                                                     platform::Duration timeout) override;

    asio::awaitable<platform::Result<std::optional<HubHello>, HubFailure>> hello() override;
    // The hub's live events from "api/v1/stream", resuming after the cursor's id.
    HubEventStream events(asio::any_io_executor executor) override;
    // Forgets the kept route; nothing to do without routes.
    asio::awaitable<void> networkChanged() override;
    asio::awaitable<platform::Result<std::set<std::string>, HubFailure>> readActions();
    asio::awaitable<bool> mayPass(const platform::HttpRequest& request);

    platform::HttpSession& streamSession() const { return *streamSession_; }
    platform::Clock& clock() const { return clock_; }
    HubSignals& signals() const { return signals_; }
    const std::string& key() const { return key_; }

private:
    void startAddressAsk(asio::any_io_executor ex);

    platform::Url address_;
    std::string key_;
    std::shared_ptr<platform::HttpSession> session_;
    std::shared_ptr<platform::HttpSession> streamSession_;
    std::shared_ptr<StreamCursor> cursor_;
    bool lookOnly_;
    std::shared_ptr<HubRoutes> routes_;
    HubSignals& signals_;
    std::shared_ptr<AddressAsk> addressAsk_;
    platform::Clock& clock_;
};

}  // namespace velto::kit
