/*
 * Fetches one device's vitals with a single GET and folds each failure it checks for into an empty
 * optional. read() builds the request from the reader's fields and hands it to a free coroutine,
 * which sends it and decodes the body.
 */
#include "VeltoKit/status/VitalsReader.h"

namespace velto::kit {

std::shared_ptr<platform::HttpSession> VitalsReader::deviceSession() {
    // Built on the first call and then shared, so readers made without a session of their own use
    // the same two threads.
    static auto session = [] {
        platform::HttpSession::Options options;
        options.threads = 2;
        options.maxBody = maxBody;
        return std::make_shared<platform::HttpSession>(options);
    }();
    return session;
}

namespace {

// Takes what it needs by value, so that the reader may be gone by the time the read starts.
asio::awaitable<std::optional<Vitals>> fetch(std::shared_ptr<platform::HttpSession> session,
                                             platform::HttpRequest request) {
    if (!session) co_return std::nullopt;
    auto reply = co_await session->send(std::move(request));
    if (!reply || reply->response.status != 200) co_return std::nullopt;
    auto vitals = Vitals::decoded(reply->body);
    if (!vitals) co_return std::nullopt;
    co_return std::move(vitals).value();
}

}  // namespace

asio::awaitable<std::optional<Vitals>> VitalsReader::read() const {
    platform::HttpRequest request;
    request.method = "GET";
    request.url = address.appendingPath("api/vitals");
    request.timeout = timeout_;
    if (key) request.setHeader("Authorization", "Bearer " + *key);
    // Not a coroutine itself: request and session are copied out here, before anything is awaited,
    // so the awaitable never touches the reader.
    return fetch(session, std::move(request));
}

}  // namespace velto::kit
