#pragma once
// What kind of thing an inbox row is.

#include <optional>
#include <string_view>

#include "Platform/foundation/JsonFwd.h"

namespace velto::kit {

enum class InboxKind { question, approval, review, failed, problem, other };

std::string_view rawValue(InboxKind kind);
// Exact match of the six words, else none.
std::optional<InboxKind> inboxKindFromRaw(std::string_view text);
// The system symbol screens show for it.
std::string_view symbol(InboxKind kind);

}  // namespace velto::kit

namespace velto::platform::json {
// A text outside the six reads as other; a value that isn't text fails as the holding field's rule says.
template <>
struct Decode<kit::InboxKind> {
    static kit::InboxKind read(const Val& v);
};
}  // namespace velto::platform::json
