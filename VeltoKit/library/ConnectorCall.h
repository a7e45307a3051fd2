#pragma once
// One recorded call of a connector's tool, as a connector's recent calls and the calls list hold it.

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"

namespace velto::kit {

struct ConnectorCall {
    std::string id;
    std::optional<platform::Date> at;  // none also when the hub's text isn't a time
    std::string asker;                 // "bot:quill", "user:ann"
    std::optional<std::string> bot;
    std::string tool;  // the tool's full name
    std::optional<std::string> computer;
    std::string result = "unknown";
    std::string detail;
    std::optional<std::int64_t> ms;
    std::optional<std::string> project;
    std::optional<std::string> chat;

    // The asker without its "kind:" part.
    std::string who() const;
    // The tool without its connector part.
    std::string shortTool() const;

    // Only "id" required; "ms" must be a whole number.
    static ConnectorCall read(const platform::json::Obj& o);
    // Optional fields only when present.
    platform::json::Ordered toJson() const;
    bool operator==(const ConnectorCall&) const = default;
};

}  // namespace velto::kit
