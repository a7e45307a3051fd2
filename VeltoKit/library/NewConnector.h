#pragma once
// Adding a connector to the home library and signing in to one: what the client sends to add it, and
// where the hub asks the user to sign in.

#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/library/HomeConnectors.h"

namespace velto::kit {

// Only written, as the body of the hub's add action. `key` is an access key: it is meant for that body
// alone, so this type has no other written or printed form.
struct NewConnector {
    ConnectorKind kind;
    std::string name;
    std::optional<std::string> description;
    std::optional<std::string> holder;  // the computer that is to run it
    std::optional<std::string> address;
    std::optional<std::string> key;
    std::optional<std::string> command;
    std::optional<std::vector<std::string>> args;
    std::string clientId;  // made once, so a copy sent again is the same request

    // Keeps every value as given and makes a new client id.
    NewConnector(ConnectorKind kind, std::string name, std::optional<std::string> description = std::nullopt,
                 std::optional<std::string> holder = std::nullopt, std::optional<std::string> address = std::nullopt,
                 std::optional<std::string> key = std::nullopt, std::optional<std::string> command = std::nullopt,
                 std::optional<std::vector<std::string>> args = std::nullopt);

    // "kind", "name", the optional values that are present (empty ones too), then "clientId".
    platform::json::Ordered toJson() const;
};

// The hub's answer when a connector's sign-in starts.
struct SignInStart {
    std::optional<std::string> url;  // the page where the user signs in
    std::optional<std::string> detail;

    static SignInStart read(const platform::json::Obj& o);
    bool operator==(const SignInStart&) const = default;
};

}  // namespace velto::kit
