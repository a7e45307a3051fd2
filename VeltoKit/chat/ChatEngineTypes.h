#pragma once
// The chat engine's own small values: the live connection's state, the protocol fit, the trouble shown,
// the words of a running reply and the load state of a list or a thread.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "Platform/foundation/DateValue.h"
#include "VeltoKit/chat/InstallWay.h"
#include "VeltoKit/hub/HubAPI.h"

namespace velto::kit {

enum class HubConnection { connecting, live, lost, refused, notJoined };

enum class HubFit { unknown, olderHub, fits, updateNeeded };

// No reply: an older hub; the app check comes before the hub's own protocol.
HubFit hubFit(const std::optional<HubHello>& hello, std::int64_t appProtocol);

enum class HubTrouble { updateNeeded, keyTurnedOff, lost, notJoined };

std::string_view title(HubTrouble trouble);
// The sentence under the title; only the update advice depends on how this build was installed.
std::string detailOf(HubTrouble trouble, InstallWay installedBy = InstallWay::thisBuild());

struct ReplyProgress {
    struct Working {
        platform::Date since;
        bool operator==(const Working&) const = default;
    };
    struct WaitingForComputer {
        std::string computer;
        bool operator==(const WaitingForComputer&) const = default;
    };
    struct LostConnection {
        double after = 0;  // seconds
        bool operator==(const LostConnection&) const = default;
    };
    struct WaitingToStart {
        bool operator==(const WaitingToStart&) const = default;
    };
    struct Stopping {
        bool operator==(const Stopping&) const = default;
    };
    struct Reconnecting {
        bool operator==(const Reconnecting&) const = default;
    };
    using Case = std::variant<Working, WaitingForComputer, LostConnection, WaitingToStart, Stopping, Reconnecting>;
    Case value;

    template <class C>
    bool is() const { return std::holds_alternative<C>(value); }
    bool operator==(const ReplyProgress&) const = default;
};

struct LoadState {
    enum class Case { idle, loading, loaded, failed };
    Case kind = Case::idle;
    std::string problem;  // only for failed

    static LoadState idle() { return {}; }
    static LoadState loading() { return {Case::loading, {}}; }
    static LoadState loaded() { return {Case::loaded, {}}; }
    static LoadState failed(std::string text) { return {Case::failed, std::move(text)}; }
    bool operator==(const LoadState&) const = default;
};

}  // namespace velto::kit
