#pragma once
// The home library's connectors as a bot's page and the connectors screen present them: how a connector
// stands and its one-line state, which bots may use it, its tools searched and grouped by risk, and how
// many connectors a bot may use, named in one line. Pure computation over records already read.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VeltoKit/library/HomeConnectors.h"

namespace velto::kit {

enum class ConnectorStanding { connected, needsSignIn, off, unknown };

std::string_view rawValue(ConnectorStanding standing);
// "Connected", "Needs sign-in", "Off", "Not checked".
std::string_view word(ConnectorStanding standing);
std::optional<ConnectorStanding> connectorStanding(std::string_view raw);

struct ConnectorToolGroup {
    std::string title;  // "Can't be undone", "Makes changes" or "Only reads"
    std::vector<ConnectorTool> tools;
    bool operator==(const ConnectorToolGroup&) const = default;
};

// The rules over one connector. `locale` formats lists (the user's when none).
struct BotConnector {
    static constexpr std::size_t manyTools = 8;

    const HomeConnector& connector;
    const char* locale = nullptr;

    ConnectorStanding standing() const;
    // Where it runs, why it is off, and which bots can use it, joined with " · ".
    std::string stateLine(const std::vector<std::string>& botNames) const;
    // The names of the shelves whose bot may use it.
    std::vector<std::string> botNames(const std::vector<BotShelf>& among) const;
    bool hasManyTools() const { return connector.tools.size() > manyTools; }
    // The tools the search finds, as "Can't be undone", "Makes changes" and "Only reads", empty ones left out.
    std::vector<ConnectorToolGroup> toolGroups(std::string_view search) const;
};

struct BotConnectors {
    const HomeConnectors& library;
    const char* locale = nullptr;

    // Some connector has more than eight tools.
    bool prefersList() const;
    std::size_t count(std::string_view bot) const;
    // "Like A, B, and C", or the first `limit` names and "and 2 more"; empty when the bot may use none. A
    // limit below 1 counts as 1.
    std::string names(std::string_view bot, std::size_t limit) const;
};

}  // namespace velto::kit
