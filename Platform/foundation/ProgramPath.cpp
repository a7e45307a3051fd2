/*
 * Resolves a program name to a file by splitting a search path into absolute folders and testing
 * each in turn, reading the file system afresh on each call.
 */
#include "Platform/foundation/ProgramPath.h"

#include <sys/stat.h>
#include <unistd.h>

namespace velto::platform {

std::vector<std::filesystem::path> searchFolders(std::string_view path) {
    std::vector<std::filesystem::path> out;
    while (!path.empty()) {
        const auto colon = path.find(':');
        const auto piece = path.substr(0, colon);
        // "/bin::tools:/usr/bin" leaves /bin and /usr/bin; a shell would take the empty piece as
        // the current folder.
        if (!piece.empty() && piece.front() == '/') out.emplace_back(piece);
        if (colon == std::string_view::npos) break;
        path.remove_prefix(colon + 1);
    }
    return out;
}

std::optional<std::filesystem::path> findProgram(std::string_view name, const std::vector<std::filesystem::path>& folders) {
    if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..") return std::nullopt;
    for (const auto& folder : folders) {
        auto candidate = folder / name;
        struct stat info {};
        // The regular-file test is needed because a folder's search permission also satisfies
        // X_OK.
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> findOnPath(const Environment& environment, std::string_view name,
                                                std::string_view fallback) {
    auto it = environment.find("PATH");
    // The fallback replaces PATH as a whole: a PATH with only relative pieces isn't empty, so it
    // finds nothing.
    const std::string_view path = it != environment.end() && !it->second.empty() ? std::string_view(it->second) : fallback;
    return findProgram(name, searchFolders(path));
}

}  // namespace velto::platform
