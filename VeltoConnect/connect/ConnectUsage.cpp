#include "VeltoConnect/connect/ConnectUsage.h"

#include <cstdint>
#include <map>
#include <memory>

#include <unicode/unistr.h>

#include "Platform/foundation/Json.h"
#include "VeltoConnect/connect/PanelWords.h"
#include "VeltoKit/foundation/UpperFirst.h"
#include "VeltoKit/foundation/UsageLevel.h"
#include "VeltoKit/foundation/UsageWords.h"

namespace velto::connect {

using platform::Date;
using std::optional;
using std::string;
using kit::percentText;
using kit::resetWords;

UsageFile::Limit UsageFile::Limit::read(const json::Obj& o) {
    Limit l;
    l.id = o.required<string>("id");
    l.label = o.lenient<string>("label", l.id);
    l.usedPercent = o.required<double>("usedPercent");
    l.resetsAt = o.lenient<string>("resetsAt");
    return l;
}

UsageFile::Account UsageFile::Account::read(const json::Obj& o) {
    Account a;
    a.bot = o.required<string>("bot");
    a.machine = o.lenient<string>("machine", "");
    a.limits = o.lenientList<Limit>("limits");
    a.readAt = o.lenient<string>("readAt");
    a.problem = o.lenient<string>("problem");
    a.name = o.lenient<string>("name");
    return a;
}

UsageFile UsageFile::read(const json::Obj& o) { return UsageFile{o.lenientList<Account>("accounts")}; }

platform::Result<UsageFile, json::DecodeError> UsageFile::decode(std::string_view bytes) {
    return json::decode<UsageFile>(bytes);
}

namespace {
Tone usageTone(kit::UsageLevel level) {
    switch (level) {
    case kit::UsageLevel::fine: return Tone::good;
    case kit::UsageLevel::high: return Tone::attention;
    case kit::UsageLevel::nearlyOut: return Tone::bad;
    }
    return Tone::good;
}
}  // namespace

string providerName(std::string_view bot) {
    if (bot == "claude") return "Claude";
    if (bot == "codex") return "Codex";
    if (bot == "hermes") return "Hermes";
    return kit::upperFirst(bot);
}

std::vector<UsageRow> UsageFile::limitRows(const optional<UsageFile>& file, Date now, const icu::Calendar& calendar,
                                           const icu::Locale& locale) {
    std::vector<UsageRow> rows;
    if (!file) return rows;
    std::map<string, int> perBot;
    for (const Account& a : file->accounts) ++perBot[a.bot];

    for (size_t i = 0; i < file->accounts.size(); ++i) {
        const Account& a = file->accounts[i];
        const string name = a.name ? *a.name : providerName(a.bot);
        UsageRow row;
        row.id = std::to_string(i) + " " + a.bot;

        std::vector<string> parts;
        if (perBot[a.bot] >= 2 && !a.machine.empty()) parts.push_back("On " + a.machine);
        if (auto readAt = isoDate(a.readAt); readAt && (now - *readAt).count() > 600)
            parts.push_back("Read " + agoText(*readAt, now, locale));
        if (!parts.empty()) row.note = parts.size() == 2 ? parts[0] + " · " + parts[1] : parts[0];

        if (a.problem) {
            row.problem = name + " · " + *a.problem;
        } else if (a.limits.empty()) {
            row.problem = name + " · Nothing read yet";
        } else {
            for (size_t j = 0; j < a.limits.size(); ++j) {
                const Limit& l = a.limits[j];
                LimitLine line;
                const auto reset = isoDate(l.resetsAt);
                string words;
                if (reset && *reset <= now) {
                    words = l.label + " reset at " + resetWords(*reset, now, calendar, locale);
                    line.tone = Tone::faint;
                } else {
                    words = l.label + " " + percentText(l.usedPercent);
                    if (reset) words += " · resets " + resetWords(*reset, now, calendar, locale);
                    line.fraction = kit::usageFraction(l.usedPercent);
                    line.tone = usageTone(kit::usageLevel(l.usedPercent));
                }
                line.text = j == 0 ? name + " · " + words : words;
                row.lines.push_back(std::move(line));
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

optional<string> menuBarPercent(const optional<UsageFile>& file, Date now) {
    if (!file) return std::nullopt;
    optional<double> fullest;
    for (const UsageFile::Account& a : file->accounts) {
        if (a.problem || a.limits.empty()) continue;
        for (const UsageFile::Limit& l : a.limits) {
            if (l.id != "five_hour") continue;
            const auto reset = isoDate(l.resetsAt);
            if (reset && *reset <= now) continue;
            if (!fullest || l.usedPercent > *fullest) fullest = l.usedPercent;
        }
    }
    if (!fullest || kit::usageLevel(*fullest) == kit::UsageLevel::fine) return std::nullopt;
    return percentText(*fullest);
}

}  // namespace velto::connect
