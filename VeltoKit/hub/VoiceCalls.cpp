#include "VeltoKit/hub/VoiceCalls.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"

namespace velto::kit {

namespace {

constexpr platform::Duration voiceLimit{10};

template <class T>
platform::Result<T, HubFailure> decoded(const std::string& body) {
    auto read = platform::json::decode<T>(platform::json::PaddedBytes(body));
    if (!read) return HubFailure(read.error());
    return std::move(read).value();
}

}  // namespace

asio::awaitable<platform::Result<VoiceStatus, HubFailure>> voiceStatus(HubAPI& api) {
    auto body = co_await api.request(HubAPI::Reading::fresh, "GET", "api/v1/voice", {}, std::nullopt, voiceLimit);
    if (!body) co_return body.error();
    if (!body.value()) co_return VoiceStatus{false};
    co_return decoded<VoiceStatus>(*body.value());
}

asio::awaitable<platform::Result<VoicePass, HubFailure>> voicePass(HubAPI& api) {
    auto body = co_await api.request(HubAPI::Reading::fresh, "POST", "api/v1/voice/pass", {}, std::nullopt, voiceLimit);
    if (!body) co_return body.error();
    if (!body.value()) co_return HubFailure(HubError::server(std::string(voiceTooOldWords)));
    co_return decoded<VoicePass>(*body.value());
}

}  // namespace velto::kit
