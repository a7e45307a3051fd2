#pragma once
// Where the hub keeps its data on this computer, by one rule shared by every deliverable.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/Environment.h"

namespace velto::kit {

// Path texts: a folder's text ends in a slash.
struct VeltoPlaces {
    std::optional<std::string> root;
    std::string share;
    std::string connect;
    std::string settings;

    static constexpr const char* rootVariable = "VELTO_ROOT";
    static constexpr const char* usualRoot = ".velto";

    // The places in use. `exists` is asked about path texts, zero to seven times.
    static VeltoPlaces here(const std::string& home, const platform::Environment& environment,
                            const std::function<bool(const std::string&)>& exists);
    // The process's own places: its home folder, its environment, the file system.
    static VeltoPlaces here();
    static VeltoPlaces under(const std::string& root);
    static VeltoPlaces standard(const std::string& home);

    std::string app() const { return share + "app/"; }
    std::string helper() const { return share + "helper/"; }
    std::string agentScripts() const { return share + "agents/"; }
    std::string hubSetupUnfinished() const { return share + "hub-setup-unfinished"; }
    std::string movedAway() const { return share + "hub-moved-away"; }
    std::optional<std::string> install() const;
    std::optional<std::string> appKey() const;
    std::vector<std::string> setupArguments() const;

    std::optional<int64_t> installPort() const;
    std::optional<std::string> appKeyFromFile() const;

    bool operator==(const VeltoPlaces&) const = default;
};

// Where the agents write their files: VELTO_CONNECT_DIR exactly as given (empty is the working folder),
// else the connect place of the environment's home.
std::filesystem::path connectFolder(const platform::Environment& environment);

// A folder's path text: the text with a slash at its end.
std::string folderText(std::string path);

}  // namespace velto::kit
