#pragma once
// Turning a join link into a hub key of this device's own: the link's addresses are tried one after
// another, a hello makes sure the hub there is the link's, and the code is posted to the claim route.
// Builds its own requests: the device has no key to send yet.

#include <asio/awaitable.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"
#include "Platform/net/HttpSession.h"
#include "VeltoKit/discovery/JoinLink.h"
#include "VeltoKit/discovery/JoinProblem.h"
#include "VeltoKit/discovery/JoinedHub.h"
#include "VeltoKit/hub/HelloProbe.h"

namespace velto::kit {

// Sends one request and gives the reply or the transport's failure. Called from the claim's task; must
// be safe to share.
using ClaimSend =
    std::function<asio::awaitable<platform::Result<platform::HttpReply, platform::TransportError>>(platform::HttpRequest)>;

// The failures that surely never reached the hub: no connection, no host, no network, a failed secure
// connection or an address that can't be sent to. Anything else may have reached it.
bool neverReachedHub(const platform::TransportError& error);

// A ClaimSend over a session.
ClaimSend sendThrough(std::shared_ptr<platform::HttpSession> session);

struct HubJoin {
    static constexpr std::string_view claimPath = "api/v1/connect/claim";

    struct Ask {
        std::string code;
        std::string name;
        std::string os;
        std::string arch;
        std::string kind;
        std::string install;
        nlohmann::ordered_json write() const;
    };

    struct Answer {
        struct Hub {
            std::string id;
            std::string name;
            static Hub read(const platform::json::Obj& o);
        };
        std::optional<std::string> key;
        std::optional<std::string> machine;
        std::optional<std::string> hubUrl;
        std::optional<std::vector<std::string>> addresses;
        std::optional<Hub> hub;
        std::optional<std::string> chatId;
        std::optional<std::string> error;
        static Answer read(const platform::json::Obj& o);
    };

    // The claim session's settings: 8 s to connect, 8 s without a byte; no cookies are ever kept.
    static platform::HttpSession::Options sessionOptions();
    // The process's claim session, made on first use.
    static std::shared_ptr<platform::HttpSession> session();

    // Without `send`, requests go through the claim session. Without `hello`: the hub's hello when
    // `send` is not given either; with `send`, no hello, every address counting as the link's hub.
    static asio::awaitable<platform::Result<ClaimedHub, JoinProblem>> claim(JoinLink link, std::string name,
                                                                             std::string install, std::string os,
                                                                             ClaimSend send = {},
                                                                             HelloProbe hello = {});

    // The device's name as the hub may show it: plain ASCII letters, digits and a few marks, at most 48,
    // starting with a letter or digit; `fallback` when nothing is left.
    static std::string deviceName(std::string_view text, std::string_view fallback);
};

}  // namespace velto::kit
