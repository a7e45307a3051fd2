/*
 * Filters the fixed window ids by exact match, copying those kept into owned strings.
 */
#include "VeltoConnect/app/LaunchWindows.h"

namespace velto::connect {

std::vector<std::string> LaunchWindows::others(std::string_view than) {
    std::vector<std::string> out;
    // Given "panel", this leaves "welcome", then "away".
    for (auto id : ids)
        if (id != than) out.emplace_back(id);
    return out;
}

}  // namespace velto::connect
