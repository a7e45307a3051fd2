#pragma once
// A join link, velto://join?code=…&at=…&at=…&hub=…, as a device scans or opens it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/net/Url.h"

namespace velto::kit {

struct JoinLink {
    // In its tidy form.
    std::string code;
    // Where the hub may be reached; never empty in a parsed link.
    std::vector<platform::Url> addresses;
    // The hub that made the code.
    std::optional<std::string> hubID;

    // None unless the link has the scheme "velto", the host "join", a valid code and at least one
    // address that reads.
    static std::optional<JoinLink> parse(std::string_view text);

    bool operator==(const JoinLink&) const = default;
};

}  // namespace velto::kit
