#pragma once
// The home library's connectors as the hub sends them, with the bots' shelves: how each is reached, who
// gets it, its tools and recent calls; with the searches and the order a connectors screen shows them in.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/library/ConnectorCall.h"
#include "VeltoKit/library/ConnectorTool.h"
#include "VeltoKit/library/HomeSkills.h"
#include "VeltoKit/library/Reach.h"

namespace velto::kit {

// remote: a web address with an access key; remoteSignIn: a web address reached by signing in; local: a
// program on one of the user's computers.
enum class ConnectorKind { remote, remoteSignIn, local, unknown };
// remote, remoteSignIn, local.
const std::vector<ConnectorKind>& allConnectorKinds();
// "remote", "remote-signin", "local", "unknown"; also its id.
std::string_view rawValue(ConnectorKind kind);
// Only the four raw values.
std::optional<ConnectorKind> connectorKind(std::string_view raw);
// The hub's word, exactly as sent: the raw values and "remote-sign-in", "signin", "program", "command";
// any other word is unknown.
ConnectorKind readConnectorKind(std::string_view word);
// "Web address and access", "Web address, sign in", "Program on a computer", "Other".
std::string_view title(ConnectorKind kind);
// "Web address", "Web address, sign in", "Program", "Connector".
std::string_view word(ConnectorKind kind);

enum class SignedIn { signedIn, signedOut, unknown };
// "signed-in", "signed-out", "unknown".
std::string_view rawValue(SignedIn state);
std::optional<SignedIn> signedInState(std::string_view raw);
// Also "in", "yes", "out", "no", "needs-sign-in"; any other word is unknown.
SignedIn readSignedIn(std::string_view word);

struct HomeConnector {
    // The wire keys; the target has none of its own and goes under "address" or "command".
    struct Keys {
        static constexpr std::string_view all[] = {"id",     "name",       "description", "kind",  "address",
                                                   "command", "signedIn",  "holder",      "holderLive",
                                                   "source", "reach",      "tools",       "lastCalls", "ownCopy"};
    };

    std::string id;
    std::string name;
    std::string description;
    ConnectorKind kind = ConnectorKind::unknown;
    std::string target;  // the web address or the program's command
    SignedIn signedIn = SignedIn::unknown;
    std::string holder;  // the computer that runs a local connector; may be empty
    bool holderLive = true;
    std::string source = "velto";
    Reach reach;
    std::vector<ConnectorTool> tools;
    std::vector<ConnectorCall> lastCalls;
    std::vector<std::string> ownCopy;  // ids of the bots that use their own copy

    bool signsIn() const { return kind == ConnectorKind::remoteSignIn; }
    bool usesOwnCopy(std::string_view bot) const;
    // "2 Ask first": the tools counted by level, unknown levels left out.
    std::string levelCounts() const;
    // One line of how it stands: "Sign in to use", "Studio is off", "Signed in", its kind's word, "3 tools".
    std::string line() const;

    // Only "name" required; a kind missing or not known is worked out from the other keys, and a reach
    // without projects gives every project.
    static HomeConnector read(const platform::json::Obj& o);
    // Every key; the target under "command" for a program, else under "address".
    platform::json::Ordered toJson() const;
    bool operator==(const HomeConnector&) const = default;
};

struct HomeConnectors {
    std::vector<HomeConnector> connectors;
    std::vector<BotShelf> bots;

    // Found by name or address or command, by lowered name (the hub's order among equal names).
    std::vector<HomeConnector> top(std::string_view search) const;
    // The connectors the bot gets (every one without a bot), found by name or by a tool, by lowered name.
    std::vector<HomeConnector> shown(std::string_view search, std::optional<std::string_view> forBot) const;
    // `top`, kept to the connectors the bot gets.
    std::vector<HomeConnector> column(std::string_view bot, std::string_view search) const;
    // An empty search finds every connector.
    static bool foundByName(const HomeConnector& connector, std::string_view search);
    const HomeConnector* connector(std::string_view id) const;

    // Fails only when the reply isn't an object; rows that don't read are left out.
    static HomeConnectors read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const HomeConnectors&) const = default;
};

}  // namespace velto::kit
