#pragma once
// Every failure the hub client reports as its own.

#include <string>
#include <string_view>
#include <variant>

namespace velto::kit {

struct HubError {
    // The application's words for a request it held back (a widget names itself instead).
    static constexpr std::string_view foreignListenerWords =
        "Something else listens on the hub's port on this computer, so Velto Connect didn't send it the key.";
    static constexpr std::string_view unknownListenerWords =
        "Velto Connect couldn't tell what listens on the hub's port on this computer, so it didn't send it the key.";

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
    // Not sent, because of who took the connection to an address of this computer: another account's
    // program, or one whose owner couldn't be told. The hub never saw it.
    struct NotSent {
        bool anotherAccount = true;
        bool operator==(const NotSent&) const = default;
    };

    using Case = std::variant<Server, Failing, Refused, NotJoined, Unreachable, Gateway, NotSent>;
    Case value;

    static HubError server(std::string text) { return {Server{std::move(text)}}; }
    static HubError failing(std::string text) { return {Failing{std::move(text)}}; }
    static HubError refused() { return {Refused{}}; }
    static HubError notJoined() { return {NotJoined{}}; }
    static HubError unreachable() { return {Unreachable{}}; }
    static HubError gateway() { return {Gateway{}}; }
    static HubError notSent(bool anotherAccount) { return {NotSent{anotherAccount}}; }

    template <class C>
    bool is() const { return std::holds_alternative<C>(value); }

    bool operator==(const HubError&) const = default;
};

}  // namespace velto::kit
