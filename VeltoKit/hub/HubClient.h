#pragma once
// The kit's one road to the hub: builds each request with the key and the route header, reads it
// conditionally, sends it on the chosen route, follows a move, resends once where that is safe, and
// turns failures into HubError.
// Its calls run on the loop that awaits them; the address ask, also touched off it, is guarded by its mutex.

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/cancellation_signal.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/dispatch/Clock.h"
#include "Platform/foundation/Json.h"
#include "Platform/foundation/ThreadAnnotations.h"
#include "Platform/log/Logger.h"
#include "Platform/net/HttpSession.h"
#include "VeltoKit/hub/ETags.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubRoutes.h"
#include "VeltoKit/connection/HubSignals.h"
#include "VeltoKit/hub/PushDeliveryReading.h"
#include "VeltoKit/hub/StreamCursor.h"

namespace velto::kit {

// Named only in the calls below; their users include them.
struct Message;

// The background asks for the hub's addresses of one client and its copies: a newer one replaces (and
// cancels) an older one, and their end can be awaited.
class AddressAsk : public std::enable_shared_from_this<AddressAsk> {
public:
    ~AddressAsk();
    // An ask begins, cancelled by `signal`; the one running is cancelled. Each ask begun ends once.
    void begin(std::shared_ptr<asio::cancellation_signal> signal, asio::any_io_executor ex);
    void end();
    // Returns once every ask begun has ended (at once when none runs), or when the waiting task is cancelled.
    asio::awaitable<void> ended();

private:
    platform::Mutex lock_;
    std::shared_ptr<asio::cancellation_signal> running_ GUARDED_BY(lock_);
    std::optional<asio::any_io_executor> executor_ GUARDED_BY(lock_);
    // Asks begun and not ended, a cancelled one among them until its task is over.
    int live_ GUARDED_BY(lock_) = 0;
    std::uint64_t nextWaiter_ GUARDED_BY(lock_) = 0;
    // Each resumed on its own loop once, or dropped with it.
    std::map<std::uint64_t, std::shared_ptr<void>> waiters_ GUARDED_BY(lock_);
};

class HubClient : public HubAPI, public PushDeliveryReading {
public:
    static constexpr std::string_view lookOnlyWords = "This copy of Velto only looks, so it changed nothing.";
    // The error of a request that failed in transport.
    static HubError transportFailure(const platform::TransportError& error);
    static constexpr int appProtocol = 2;
    static const platform::Url& localAddress();

    // A session given serves both requests and the stream; none takes the shared ones.
    HubClient(platform::Url address, std::string key, std::shared_ptr<platform::HttpSession> session, bool lookOnly,
              std::shared_ptr<HubRoutes> routes, platform::Clock& clock, HubSignals& signals = HubSignals::shared());

    const platform::Url& address() const { return address_; }
    bool lookOnly() const { return lookOnly_; }
    const std::shared_ptr<StreamCursor>& cursor() const { return cursor_; }
    const std::shared_ptr<HubRoutes>& routes() const { return routes_; }

    // A request for `path` (code-written path text; put outside text in with `segments`).
    platform::HttpRequest build(std::string method, std::string_view path,
                                std::vector<std::pair<std::string, std::string>> query = {},
                                std::optional<platform::json::Ordered> body = {},
                                std::optional<platform::Duration> timeout = {}) const;
    // The plain request: a kept one through the fetch, a fresh one through the send alone.
    Call<std::optional<std::string>> request(Reading reading, std::string method, std::string path, Query query,
                                             std::optional<platform::json::Ordered> body,
                                             std::optional<platform::Duration> limit) override;

    asio::awaitable<platform::Result<std::string, HubFailure>> fetch(platform::HttpRequest request);
    asio::awaitable<platform::Result<platform::HttpReply, HubError>> deliver(platform::HttpRequest request);
    asio::awaitable<platform::Result<platform::HttpReply, HubError>> sendOnce(platform::HttpRequest request);
    static platform::HttpRequest applying(const RouteChoice& choice, platform::HttpRequest request);
    static bool isSafeToRepeat(const platform::HttpRequest& request);

    Call<std::string> action(std::string name, platform::json::Ordered input) override;
    Call<std::string> action(std::string name, platform::json::Ordered input, platform::Duration timeout) override;

    Call<std::optional<HubHello>> hello() override;
    // The hub's live events from "api/v1/stream", resuming after the cursor's id.
    HubEventStream events(asio::any_io_executor executor) override;
    // Forgets the kept route; nothing to do without routes.
    asio::awaitable<void> networkChanged() override;
    // Returns once the background asks for addresses that this client and its copies started have ended
    // (at once when none runs), or when the waiting task is cancelled. Whoever uses a client for one run
    // only (a widget's read) awaits it before the run ends, so that nothing the run started outlives it.
    asio::awaitable<void> addressAsksEnded() const;

    // Chats and threads. Ids go into the path one escaped segment each.
    Call<std::vector<Chat>> chats() override;
    Call<std::vector<Chat>> archivedChats() override;
    Call<Done> unarchive(std::string chatId) override;
    Call<Done> archive(std::string chatId) override;
    Call<ChatThread> thread(std::string chatId) override;
    Call<ChatThread> thread(std::string chatId, Text after) override;
    // The integer goes as it is, 0 and below too.
    Call<ChatThread> thread(std::string chatId, std::int64_t limit);
    // The thread read with "after" = the message id and "limit" = 1, and in it the message with both ids.
    Call<std::optional<Message>> message(std::string chatId, std::string messageId);
    // Sends nothing from a look-only client; failures are dropped.
    asio::awaitable<void> warm(std::string chatId) override;

    // Starting chats and sending into them.
    Call<ChatThread> startChat(ChatStart start) override;
    Call<ChatThread> send(ChatSend message) override;
    Call<Attachment> uploadPhoto(std::string jpeg, std::int64_t width, std::int64_t height) override;
    Call<Done> saveSettings(ChatSettings settings, std::string chatId) override;

    // Read marks, answers and stops.
    Call<Done> markRead(std::string chatId) override;
    Call<Done> answer(std::string chatId, std::string requestId, std::string optionId, Text clientId) override;
    Call<Done> stop(std::string chatId, Text clientId) override;

    // The hub's push-delivery report.
    Call<PushDeliveryReport> pushDelivery() override;

    // Sees every request as it goes to the session (after the route is applied); for tests, which
    // check what the hub can't see, such as the time limit.
    void watchSends(std::function<void(const platform::HttpRequest&)> watch) { watch_ = std::move(watch); }
    asio::awaitable<platform::Result<std::set<std::string>, HubFailure>> readActions();
    asio::awaitable<bool> mayPass(const platform::HttpRequest& request);

    platform::HttpSession& streamSession() const { return *streamSession_; }
    platform::Clock& clock() const { return clock_; }
    HubSignals& signals() const { return signals_; }
    const std::string& key() const { return key_; }

private:
    void startAddressAsk(asio::any_io_executor ex);
    template <class T>
    Call<T> read(platform::HttpRequest request);
    Call<Done> change(platform::HttpRequest request);
    void sending(const platform::HttpRequest& request) const {
        if (watch_) watch_(request);
    }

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
    std::function<void(const platform::HttpRequest&)> watch_;
};

}  // namespace velto::kit
