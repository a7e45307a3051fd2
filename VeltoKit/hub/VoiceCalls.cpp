/*
 * Asks whether voice mode is on and obtains a pass for a conversation, both with fresh requests. A
 * failure passes through, a missing body gets its own meaning, and only a present body is decoded.
 */
#include "VeltoKit/hub/VoiceCalls.h"

#include "VeltoKit/hub/HubActionAs.h"

namespace velto::kit {

namespace {

constexpr platform::Duration voiceLimit{10};

}  // namespace

asio::awaitable<platform::Result<VoiceStatus, HubFailure>> voiceStatus(HubAPI& api) {
    auto body = co_await api.request(HubAPI::Reading::fresh, "GET", "api/v1/voice", {}, std::nullopt, voiceLimit);
    if (!body) co_return body.error();
    // No body counts as a successful answer of "off", not as an error.
    if (!body.value()) co_return VoiceStatus{false};
    co_return HubAPI::readReply<VoiceStatus>(*body.value());
}

asio::awaitable<platform::Result<VoicePass, HubFailure>> voicePass(HubAPI& api) {
    auto body = co_await api.request(HubAPI::Reading::fresh, "POST", "api/v1/voice/pass", {}, std::nullopt, voiceLimit);
    if (!body) co_return body.error();
    if (!body.value()) co_return HubFailure(HubError::server(std::string(voiceTooOldWords)));
    co_return HubAPI::readReply<VoicePass>(*body.value());
}

}  // namespace velto::kit
