/*
 * Finds a display name for the machine: the settings text is scanned line by line with a small
 * shell-like unquoter, and gethostname is asked only when that gives nothing.
 */
#include "Platform/foundation/HostName.h"

#include <unistd.h>

#include <climits>
#include <fstream>
#include <sstream>

#include "Platform/foundation/Text.h"

namespace velto::platform {

std::optional<std::string> prettyHostName(std::string_view machineInfo) {
    std::istringstream lines{std::string(machineInfo)};
    std::string line;
    std::optional<std::string> found;
    while (std::getline(lines, line)) {
        std::string_view l = trimAsciiStart(line, spacesAndTabs);
        constexpr std::string_view key = "PRETTY_HOSTNAME=";
        if (l.substr(0, key.size()) != key) continue;
        l.remove_prefix(key.size());
        std::string value;
        char quote = 0;
        for (std::size_t i = 0; i < l.size(); ++i) {
            char c = l[i];
            // A backslash escapes the next character inside double quotes but is kept inside
            // single quotes. Quoted and bare pieces join: "My "'PC' gives My PC.
            if (quote) {
                if (c == quote) quote = 0;
                else if (c == '\\' && quote == '"' && i + 1 < l.size()) value += l[++i];
                else value += c;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '\\' && i + 1 < l.size()) {
                value += l[++i];
            } else if (c == ' ' || c == '\t' || c == '\r') {
                // Unquoted white space ends the value, which also drops the \r of a CRLF line.
                break;
            } else {
                value += c;
            }
        }
        found = value;  // the last assignment wins, as in a shell
    }
    // An empty last assignment gives none, even after an earlier one with a name.
    if (!found || found->empty()) return std::nullopt;
    return found;
}

std::optional<std::string> computerName(const std::filesystem::path& machineInfo) {
    std::ifstream in(machineInfo, std::ios::binary);
    if (in) {
        std::ostringstream text;
        text << in.rdbuf();
        if (auto pretty = prettyHostName(text.str())) return pretty;
    }
    // Zero filling and the byte held back keep the name terminated even when gethostname fills its
    // space.
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) == 0 && host[0]) return std::string(host);
    return std::nullopt;
}

}  // namespace velto::platform
