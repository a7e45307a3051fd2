/*
 * Decodes an approval's reach from JSON text.
 */
#include "VeltoKit/foundation/ApprovalScope.h"

#include "Platform/foundation/Json.h"

namespace velto::platform::json {

kit::ApprovalScope Decode<kit::ApprovalScope>::read(const Val& v) {
    std::string_view s = v.stringView();
    if (s == "chat") return kit::ApprovalScope::chat;
    if (s == "always") return kit::ApprovalScope::always;
    // Unlike approvalScopeFromRaw, an unknown word such as "forever" gives once here.
    return kit::ApprovalScope::once;
}

}  // namespace velto::platform::json
