/*
 * Builds the report in one string: the heading facts first, then the log lines in the order the
 * hub gave them. Each line break is written before a line rather than after it, so none is added
 * behind the last.
 */
#include "VeltoKit/history/HelpReport.h"

#include <algorithm>

#include "Platform/foundation/Date.h"
#include "Platform/foundation/Text.h"
#include "VeltoKit/problems/ProblemText.h"

namespace velto::kit {

std::string HelpReport::text(const LogRead& log, std::string_view screen, platform::Date now) {
    const auto& f = log.facts;
    std::string out = "Velto problem report\n";
    out += "Made: " + platform::iso8601::writeMillis(now) + "\n";
    out += "Version: " + f.version + (f.build ? " (build " + *f.build + ")" : "") + "\n";
    out += "Hub: " + f.platform + (f.hubMachine ? " on " + *f.hubMachine : "") + "\n";
    out += "Screen: " + std::string(screen) + "\n";
    out += "Log folder: " + log.folder + "\n";
    out += "\n";
    if (log.lines.empty()) return out + "(nothing logged)";
    bool first = true;
    for (const auto& line : log.lines) {
        std::string at = line.at;
        std::replace(at.begin(), at.end(), 'T', ' ');
        // In an ISO time, nineteen characters reach from the year to the seconds, so a tail such
        // as ".123Z" falls away; a shorter time stays whole.
        if (at.size() > 19) at = firstCharacters(at, 19);
        std::string level(line.level.rawValue());
        std::transform(level.begin(), level.end(), level.begin(), platform::asciiUpper);
        if (!first) out += "\n";
        first = false;
        out += at + " " + level + " [" + line.from + "] " + ProblemText::redact(line.text);
    }
    return out;
}

}  // namespace velto::kit
