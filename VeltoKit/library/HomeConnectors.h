#pragma once
// The home library's connectors as the hub sends them, with the bots' shelves. Records only here; their
// reading comes with the connectors' calls, and the recent calls of a connector with them too.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VeltoKit/library/ConnectorTool.h"
#include "VeltoKit/library/HomeSkills.h"
#include "VeltoKit/library/Reach.h"

namespace velto::kit {

// remote: a web address with an access key; remoteSignIn: a web address reached by signing in; local: a
// program on one of the user's computers.
enum class ConnectorKind { remote, remoteSignIn, local, unknown };
enum class SignedIn { signedIn, signedOut, unknown };

struct HomeConnector {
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
    std::vector<std::string> ownCopy;

    bool operator==(const HomeConnector&) const = default;
};

struct HomeConnectors {
    std::vector<HomeConnector> connectors;
    std::vector<BotShelf> bots;

    bool operator==(const HomeConnectors&) const = default;
};

}  // namespace velto::kit
