#include "VeltoKit/status/VitalsReader.h"

namespace velto::kit {

std::shared_ptr<platform::HttpSession> VitalsReader::deviceSession() {
    static auto session = [] {
        platform::HttpSession::Options options;
        options.threads = 2;
        options.maxBody = maxBody;
        return std::make_shared<platform::HttpSession>(options);
    }();
    return session;
}

asio::awaitable<std::optional<Vitals>> VitalsReader::read() const {
    platform::HttpRequest request;
    request.method = "GET";
    request.url = address.appendingPath("api/vitals");
    request.timeout = timeout_;
    if (key) request.setHeader("Authorization", "Bearer " + *key);
    auto session = this->session;
    if (!session) co_return std::nullopt;
    auto reply = co_await session->send(std::move(request));
    if (!reply || reply->response.status != 200) co_return std::nullopt;
    auto vitals = Vitals::decoded(reply->body);
    if (!vitals) co_return std::nullopt;
    co_return std::move(vitals).value();
}

}  // namespace velto::kit
