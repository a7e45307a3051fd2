#pragma once
// The second way to a hub key: a typed (or pasted) hub address and join code, claimed at that one
// address after a hello.

#include <asio/awaitable.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "Platform/foundation/Result.h"
#include "VeltoKit/discovery/HubJoin.h"
#include "VeltoKit/hub/HelloProbe.h"

namespace velto::kit {

struct HubPairing {
    // A pasted web link that carries a code.
    struct Pasted {
        std::string address;  // the link's origin
        std::string code;     // as it stood in the link
        // None unless the text is an http(s) address with a non-empty "code" query item.
        static std::optional<Pasted> read(std::string_view text);
        bool operator==(const Pasted&) const = default;
    };

    struct Failure {
        std::string words;
        std::optional<std::string> detail;
        Failure(std::string words, std::optional<std::string> detail = std::nullopt)
            : words(std::move(words)), detail(std::move(detail)) {}
        const std::string& errorDescription() const { return words; }
        bool operator==(const Failure&) const = default;
    };

    struct Paired {
        std::string address;
        std::string key;
        bool operator==(const Paired&) const = default;
    };

    static constexpr std::string_view mayHaveBeenUsed =
        "That Velto may have taken the code, but its answer didn't arrive. Make a new code there and try again.";
    static constexpr std::string_view exampleAddress = "https://velto.example.com";

    // Lowercased scheme, "://", the host (an IPv6 number in brackets) and the port; none unless http(s)
    // with a host.
    static std::optional<std::string> origin(std::string_view text);
    static bool isLoopback(std::string_view text);

    // Without `send`, the shared session; without `hello`, the hub's hello. The key is given whatever its
    // shape. The reply's "hubUrl" is kept only from the hub on this computer.
    static asio::awaitable<platform::Result<Paired, Failure>> claim(std::string address, std::string code,
                                                                    std::string kind, std::string name,
                                                                    ClaimSend send = {}, HelloProbe hello = {});
};

}  // namespace velto::kit
