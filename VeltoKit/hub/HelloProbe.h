#pragma once
// A short hello to one address: is a hub there, which one, how current, or has it moved?

#include <asio/awaitable.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "Platform/net/HttpSession.h"
#include "Platform/net/Url.h"
#include "VeltoKit/hub/HubAbout.h"

namespace velto::kit {

struct ProbeResult {
    struct Hub {
        std::optional<std::string> id;
        std::optional<HubAbout> about;
        bool operator==(const Hub&) const = default;
    };
    struct MovedAway {
        std::string name;
        std::optional<std::string> address;
        bool operator==(const MovedAway&) const = default;
    };
    struct No {
        bool operator==(const No&) const = default;
    };
    std::variant<Hub, MovedAway, No> value;
    bool operator==(const ProbeResult&) const = default;
};

using HelloProbe = std::function<asio::awaitable<ProbeResult>(platform::Url)>;

// The probe over the given session (2 s per hello). It never sends the hub key.
HelloProbe helloProbe(std::shared_ptr<platform::HttpSession> session);
// The process's probe, with its own session made on first use.
HelloProbe askHello();

}  // namespace velto::kit
