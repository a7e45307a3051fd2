#pragma once
// Names hub addresses this-computer, home or away, reduces them to origins, orders them, and races the
// home side against the away side.

#include <asio/awaitable.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/dispatch/Clock.h"
#include "Platform/net/Url.h"
#include "VeltoKit/connection/ConnectionState.h"

namespace velto::kit {

struct AddressChoice {
    enum class Kind { thisComputer, home, away };
    static std::string_view word(Kind kind);
    static std::optional<Kind> kindFromWord(std::string_view word);

    struct Choice {
        std::optional<platform::Url> url;
        ConnectionSearch searched = ConnectionSearch::home;
        bool operator==(const Choice&) const = default;
    };

    static constexpr platform::Duration awayHeadStart{0.3};

    static std::optional<Kind> kind(const platform::Url& url);
    static std::optional<Kind> kind(std::string_view address);
    static ConnectionPlace place(const platform::Url& url);
    static std::optional<platform::Url> origin(const platform::Url& url);
    static bool isTailscaleNumber(std::string_view host);
    static bool isPrivateNumber(std::string_view host);
    // Origins without repeats: this computer, home, https away, other away; each group in list order.
    static std::vector<platform::Url> order(const std::vector<std::vector<platform::Url>>& lists);

    using Probe = std::function<asio::awaitable<bool>(platform::Url)>;
    // On the main loop. The first address the probe accepts wins; home starts first, away after the head
    // start (or at once when every home probe has said no), away addresses `headStart` apart.
    static asio::awaitable<Choice> choose(std::vector<platform::Url> addresses, platform::Duration headStart, Probe probe,
                                          platform::Clock& clock);
};

}  // namespace velto::kit
