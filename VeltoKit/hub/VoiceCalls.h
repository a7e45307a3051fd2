#pragma once
// Voice mode's hub calls, read fresh (never from the conditional-read cache), each giving a 404 a
// meaning of its own.

#include <string_view>

#include <asio/awaitable.hpp>

#include "Platform/foundation/Result.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/VoicePass.h"

namespace velto::kit {

inline constexpr std::string_view voiceTooOldWords = "Your Velto is too old for voice mode, so update it.";

// GET "api/v1/voice", 10 s; a 404 means voice mode is off.
asio::awaitable<platform::Result<VoiceStatus, HubFailure>> voiceStatus(HubAPI& api);
// POST "api/v1/voice/pass" with nothing to send, 10 s; a 404 fails with voiceTooOldWords.
asio::awaitable<platform::Result<VoicePass, HubFailure>> voicePass(HubAPI& api);

}  // namespace velto::kit
