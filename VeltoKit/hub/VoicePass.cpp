#include "VeltoKit/hub/VoicePass.h"

#include "Platform/foundation/Json.h"

namespace velto::kit {

using platform::json::DecodeError;
using platform::json::Obj;
using platform::json::Val;

VoicePass VoicePass::read(const Obj& o) {
    VoicePass p;
    p.token = o.required<std::string>("token");
    p.conversationId = o.optional<std::string>("conversationId");
    p.jobKey = o.optional<std::string>("jobKey");
    p.jobsUrl = o.optionalWith<platform::Url>("jobsUrl", [](const Val& v) {
        auto url = platform::Url::parse(v.stringView());
        // The text stays out of the message: a jobs address may carry a key.
        if (!url) v.fail(DecodeError::Kind::corrupted, "Not a valid URL.");
        return *url;
    });
    return p;
}

}  // namespace velto::kit

namespace velto::kit {

VoiceStatus VoiceStatus::read(const platform::json::Obj& o) { return VoiceStatus{o.required<bool>("on")}; }

}  // namespace velto::kit
