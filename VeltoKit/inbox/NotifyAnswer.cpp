#include "VeltoKit/inbox/NotifyAnswer.h"

#include "Platform/foundation/JsonWrite.h"

namespace velto::kit {

std::optional<NotifyAnswer::Kind> NotifyAnswer::Kind::fromRaw(std::string_view text) {
    if (text == "approval") return Kind(approval);
    if (text == "ask") return Kind(ask);
    if (text == "chat") return Kind(chat);
    return std::nullopt;
}

std::string_view NotifyAnswer::Kind::rawValue() const {
    switch (value_) {
        case approval: return "approval";
        case ask: return "ask";
        case chat: return "chat";
    }
    return "approval";
}

NotifyAnswer NotifyAnswer::read(const platform::json::Obj& o) {
    const auto type = o.need("type");
    const auto kind = Kind::fromRaw(type.stringView());
    if (!kind) type.fail(platform::json::DecodeError::Kind::corrupted, "Unknown answer type.");
    return NotifyAnswer{*kind,
                        o.optional<std::string>("approvalId"),
                        o.optional<std::string>("askId"),
                        o.optional<std::vector<std::string>>("options"),
                        o.optional<bool>("reply"),
                        o.optional<std::string>("chatId"),
                        o.optional<std::string>("requestId"),
                        o.optional<std::string>("allow"),
                        o.optional<std::string>("deny")};
}

platform::json::Ordered NotifyAnswer::toJson() const {
    using platform::json::putOptional;
    platform::json::Ordered out = platform::json::Ordered::object();
    out["type"] = std::string(type.rawValue());
    putOptional(out, "approvalId", approvalId);
    putOptional(out, "askId", askId);
    putOptional(out, "options", options);
    putOptional(out, "reply", reply);
    putOptional(out, "chatId", chatId);
    putOptional(out, "requestId", requestId);
    putOptional(out, "allow", allow);
    putOptional(out, "deny", deny);
    return out;
}

}  // namespace velto::kit
