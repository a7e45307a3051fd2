#pragma once
// Voice mode: whether the hub offers it, and the pass for one voice conversation.

#include <optional>
#include <string>

#include "Platform/foundation/JsonFwd.h"
#include "Platform/net/Url.h"

namespace velto::kit {

struct VoiceStatus {
    bool on = false;

    static VoiceStatus read(const platform::json::Obj& o);
    bool operator==(const VoiceStatus&) const = default;
};

struct VoicePass {
    // The conversation's credential: handed to the caller, never logged or kept.
    std::string token;
    std::optional<std::string> conversationId;
    std::optional<std::string> jobKey;
    std::optional<platform::Url> jobsUrl;

    // A "jobsUrl" that isn't an address fails the pass.
    static VoicePass read(const platform::json::Obj& o);
    bool operator==(const VoicePass&) const = default;
};

}  // namespace velto::kit
