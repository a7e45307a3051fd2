#pragma once
// One raw read of the agents' four files there. A file is opened again
// only when its inode, size or modification time changed since the previous read.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/Environment.h"
#include "VeltoConnect/connect/ConnectState.h"

namespace velto::connect {

struct ConnectFileBytes {
    struct Stamp {
        uint64_t inode = 0;
        int64_t size = 0;
        int64_t seconds = 0;
        int64_t nanos = 0;
        bool operator==(const Stamp&) const = default;
    };

    // The agents' files, in the order they are read.
    static constexpr const char* stateName = "state.json";
    static constexpr const char* sharesName = "shares.json";
    static constexpr const char* usageName = "usage.json";
    static constexpr const char* healName = "heal.json";
    // A file larger than this is not read (its bytes are absent): the agents write small files, and a
    // runaway one must not stall the application.
    static constexpr std::size_t largestFile = 8u << 20;

    bool stateThere = false;
    std::optional<std::string> state;
    std::optional<std::string> shares;
    std::optional<std::string> usage;
    std::optional<std::string> healAsk;
    std::map<std::string, Stamp> stamps;

    // Never fails; any thread.
    static ConnectFileBytes read(const std::filesystem::path& folder, const ConnectFileBytes& after);

    Reading reading() const;

    bool operator==(const ConnectFileBytes&) const = default;
};

// The texts of the "off" list of "shares.json"; empty for absent bytes, bad JSON or a list of another kind.
std::vector<std::string> sharesOff(const std::optional<std::string>& bytes);

}  // namespace velto::connect
