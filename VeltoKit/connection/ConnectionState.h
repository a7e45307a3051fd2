/*
 * Defines the facts a connection screen starts from and the words it ends with. A ConnectionInput
 * goes into ConnectionState::view, which gives back a ConnectionView, so callers compare or pass
 * on plain values. ConnectionState has only static members that take what they need as arguments.
 * The hub error rules use its gateway test, and the connection texts pick their wording by
 * ConnectionDevice.
 */
#pragma once
// The words of a failed connection, the same wherever it is shown.

#include <optional>
#include <string>
#include <string_view>

#include "Platform/foundation/JsonFwd.h"

namespace velto::kit {

enum class ConnectionDevice { mac, phone, browser };
enum class ConnectionFailure { none, noAnswer, gateway, unreadable };
// HubSignals.h declares this enum and ConnectionPlace without their values, which fixes the
// underlying type as int. Giving either another type here must be matched there.
enum class ConnectionSearch { home, both };
enum class ConnectionPlace { home, away };
enum class ConnectionKind { ok, updating, deviceOffline, hubNotAnswering, blocked, noAnswer };

// Wire words (the case names); building from any other word gives none.
std::string_view word(ConnectionDevice v);
std::string_view word(ConnectionFailure v);
std::string_view word(ConnectionSearch v);
std::string_view word(ConnectionPlace v);
std::string_view word(ConnectionKind v);
// The argument doesn't tell the compiler E, so a caller names it, as in
// fromWord<ConnectionKind>("ok").
template <class E>
std::optional<E> fromWord(std::string_view w);

struct ConnectionInput {
    ConnectionDevice device = ConnectionDevice::mac;
    // Three answers: online, offline, or none while nobody has said. None must not be read as
    // offline.
    std::optional<bool> deviceOnline;
    ConnectionFailure failure = ConnectionFailure::none;
    bool updating = false;
    std::optional<std::string> asOf;
    std::optional<ConnectionSearch> searched;

    bool operator==(const ConnectionInput&) const = default;
    static ConnectionInput read(const platform::json::Obj& o);
    nlohmann::ordered_json write() const;
};

struct ConnectionView {
    ConnectionKind kind = ConnectionKind::ok;
    std::string title;
    std::string reason;
    std::string stale;
    std::string again;
    std::string kept;
    std::string pill;

    // reason, stale and again, the empty ones left out, joined by single spaces.
    std::string detail() const;

    // Compares every field, so a change in any one text makes two views differ.
    bool operator==(const ConnectionView&) const = default;
    static ConnectionView read(const platform::json::Obj& o);
    nlohmann::ordered_json write() const;
};

struct ConnectionState {
    struct AwayHelp {
        std::string reason;
        std::optional<std::string> button;
        std::optional<std::string> open;
        bool operator==(const AwayHelp&) const = default;
    };

    static constexpr std::string_view retryNow = "Retry now";
    // Tailscale's page where a phone gets its app.
    static constexpr std::string_view tailscaleForPhone = "https://tailscale.com/download/ios";

    static ConnectionView view(const ConnectionInput& input);
    static double reconnectDelay(long long attempt);
    static std::string placeWords(std::optional<ConnectionPlace> place);
    static std::optional<AwayHelp> awayHelp(std::optional<std::string_view> kind, std::optional<ConnectionSearch> searched,
                                            std::optional<bool> deviceOnline);
    static ConnectionFailure failure(std::optional<int> status, bool fromHub);
    static bool isGateway(int status);
};

}  // namespace velto::kit
