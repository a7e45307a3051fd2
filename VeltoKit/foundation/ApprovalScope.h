#pragma once
// How far an approval reaches.

#include <optional>
#include <string>
#include <string_view>

#include "Platform/foundation/JsonFwd.h"

namespace velto::kit {

enum class ApprovalScope { once, chat, always };

// Exact match of the three words, else none.
inline std::optional<ApprovalScope> approvalScopeFromRaw(std::string_view text) {
    if (text == "once") return ApprovalScope::once;
    if (text == "chat") return ApprovalScope::chat;
    if (text == "always") return ApprovalScope::always;
    return std::nullopt;
}

inline std::string rawValue(ApprovalScope scope) {
    switch (scope) {
    case ApprovalScope::once: return "once";
    case ApprovalScope::chat: return "chat";
    case ApprovalScope::always: return "always";
    }
    return "once";
}

}  // namespace velto::kit

namespace velto::platform::json {
// Read from JSON, any text that isn't "chat" or "always" counts as once; a value that isn't text fails.
template <>
struct Decode<kit::ApprovalScope> {
    static kit::ApprovalScope read(const Val& v);
};
}  // namespace velto::platform::json
