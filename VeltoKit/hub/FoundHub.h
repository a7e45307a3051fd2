#pragma once
// A hub found on the local network by its Bonjour announcement.

#include <map>
#include <optional>
#include <string>

#include "Platform/net/Url.h"

namespace velto::kit {

struct FoundHub {
    std::string id;
    std::string name;
    platform::Url url;

    bool operator==(const FoundHub&) const = default;

    // From a service name and its TXT record ("id", "host", "port"); none when a field is missing or bad.
    static std::optional<FoundHub> from(const std::string& name, const std::map<std::string, std::string>& record);
};

}  // namespace velto::kit
