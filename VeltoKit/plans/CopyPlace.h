#pragma once
// Where one copy of a project stands on a computer, as a chat sees it.

#include <optional>
#include <string>
#include <string_view>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/status/HubState.h"

namespace velto::kit {

// main, copy, own, or a word this build doesn't know, kept as it came.
class CopyKind {
public:
    enum class Case { main, copy, own, unknown };

    static CopyKind main() { return CopyKind(Case::main, {}); }
    static CopyKind copy() { return CopyKind(Case::copy, {}); }
    static CopyKind own() { return CopyKind(Case::own, {}); }
    static CopyKind unknown(std::string text) { return CopyKind(Case::unknown, std::move(text)); }
    // Exact words; anything else is unknown with the text.
    static CopyKind fromRaw(std::string_view text);
    // Never fails: a value that isn't text is unknown with an empty text.
    static CopyKind read(const platform::json::Val& v);

    Case kind() const { return case_; }
    std::string rawValue() const;
    // "Main", "Copy", "Has its own folder", "Can't tell".
    std::string_view role() const;

    bool operator==(const CopyKind&) const = default;

private:
    CopyKind(Case c, std::string text) : case_(c), text_(std::move(text)) {}
    Case case_;
    std::string text_;
};

struct CopyPlace {
    CopyKind kind = CopyKind::unknown("");
    status::Proof fresh = status::Proof::unknown;
    std::optional<platform::Date> syncedAt;
    std::optional<std::string> why;

    // "main copy", "its own folder", "can't tell which copy", or the copy's freshness.
    std::string words(platform::Date now) const;

    // Every field falls back on its own; only a value that isn't an object fails.
    static CopyPlace read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const CopyPlace&) const = default;
};

}  // namespace velto::kit

namespace velto::platform::json {
template <>
struct Decode<kit::CopyKind> {
    static kit::CopyKind read(const Val& v) { return kit::CopyKind::read(v); }
};
}  // namespace velto::platform::json
