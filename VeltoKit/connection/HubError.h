#pragma once
// Every failure the hub client reports as its own.

#include <string>
#include <string_view>
#include <variant>

namespace velto::kit {

struct HubError {
    // A request the client didn't send, because of who took the connection to this computer's own address.
    static constexpr std::string_view foreignListenerWords =
        "Something else listens on the hub's port on this computer, so Velto Connect didn't send it the key.";
    static constexpr std::string_view unknownListenerWords =
        "Velto Connect couldn't tell what listens on the hub's port on this computer, so it didn't send it the key.";
    static bool notSentToListener(std::string_view text) {
        return text == foreignListenerWords || text == unknownListenerWords;
    }

    // The hub answered 499 or lower with its own sentence or a generic one; also a request the client
    // refuses to send.
    struct Server {
        std::string text;
        bool operator==(const Server&) const = default;
    };
    // The hub answered 500 or higher.
    struct Failing {
        std::string text;
        bool operator==(const Failing&) const = default;
    };
    // 401: the hub doesn't accept this client's key.
    struct Refused {
        bool operator==(const Refused&) const = default;
    };
    // No hub to talk to yet; raised by models that hold no client, never by the client itself.
    struct NotJoined {
        bool operator==(const NotJoined&) const = default;
    };
    // No answer, or a reply that isn't an HTTP reply.
    struct Unreachable {
        bool operator==(const Unreachable&) const = default;
    };
    // A gateway in front of the hub answered with one of its statuses.
    struct Gateway {
        bool operator==(const Gateway&) const = default;
    };

    using Case = std::variant<Server, Failing, Refused, NotJoined, Unreachable, Gateway>;
    Case value;

    static HubError server(std::string text) { return {Server{std::move(text)}}; }
    static HubError failing(std::string text) { return {Failing{std::move(text)}}; }
    static HubError refused() { return {Refused{}}; }
    static HubError notJoined() { return {NotJoined{}}; }
    static HubError unreachable() { return {Unreachable{}}; }
    static HubError gateway() { return {Gateway{}}; }

    template <class C>
    bool is() const { return std::holds_alternative<C>(value); }

    bool operator==(const HubError&) const = default;
};

}  // namespace velto::kit
