/*
 * Reads "usage.json" into accounts with their limits, and reduces them to the one figure shown in
 * the menu bar. Reading is lenient, so a malformed entry is left out while its neighbours stay.
 * The menu-bar figure is then picked across the accounts of all providers together, with the
 * current time passed in by the caller.
 */
#include "VeltoConnect/connect/ConnectUsage.h"

#include <cstdint>
#include <memory>

#include <unicode/unistr.h>

#include "Platform/foundation/Json.h"
#include "VeltoConnect/connect/IsoDate.h"
#include "VeltoKit/foundation/UpperFirst.h"
#include "VeltoKit/foundation/UsageLevel.h"
#include "VeltoKit/foundation/UsageWords.h"

namespace velto::connect {

using platform::Date;
using std::optional;
using std::string;
using kit::percentText;

UsageFile::Limit UsageFile::Limit::read(const json::Obj& o) {
    Limit l;
    l.id = o.required<string>("id");
    // The identifier has to be read first, as it stands in for a missing label.
    l.label = o.lenient<string>("label", l.id);
    l.usedPercent = o.required<double>("usedPercent");
    l.resetsAt = isoDate(o.lenient<string>("resetsAt"));
    return l;
}

UsageFile::Account UsageFile::Account::read(const json::Obj& o) {
    Account a;
    a.bot = o.required<string>("bot");
    a.machine = o.lenient<string>("machine", "");
    a.limits = o.lenientList<Limit>("limits");
    a.readAt = isoDate(o.lenient<string>("readAt"));
    a.problem = o.lenient<string>("problem");
    a.name = o.lenient<string>("name");
    return a;
}

UsageFile UsageFile::read(const json::Obj& o) { return UsageFile{o.lenientList<Account>("accounts")}; }

platform::Result<UsageFile, json::DecodeError> UsageFile::decode(std::string_view bytes) {
    return json::decode<UsageFile>(bytes);
}

string providerName(std::string_view bot) {
    if (bot == "claude") return "Claude";
    if (bot == "codex") return "Codex";
    if (bot == "hermes") return "Hermes";
    return kit::upperFirst(bot);
}

optional<string> menuBarPercent(const optional<UsageFile>& file, Date now) {
    if (!file) return std::nullopt;
    optional<double> fullest;
    for (const UsageFile::Account& a : file->accounts) {
        // An account with a problem is passed over even when it still lists limits.
        if (a.problem || a.limits.empty()) continue;
        for (const UsageFile::Limit& l : a.limits) {
            if (l.id != "five_hour") continue;
            // A window ends at its reset moment itself, so equal times count as over. One without
            // a reset moment is taken as still running.
            if (l.resetsAt && *l.resetsAt <= now) continue;
            if (!fullest || l.usedPercent > *fullest) fullest = l.usedPercent;
        }
    }
    // Only the highest figure is tested: 40 and 85 give the text for 85, while 40 and 65 give
    // none, as the high level starts at 70.
    if (!fullest || kit::usageLevel(*fullest) == kit::UsageLevel::fine) return std::nullopt;
    return percentText(*fullest);
}

}  // namespace velto::connect
