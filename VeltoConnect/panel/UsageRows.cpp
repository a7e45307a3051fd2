/*
 * Words the usage file for the panel: each account becomes a row with either a problem sentence or
 * its limit lines, plus an optional note. Accounts are counted per bot first, then worded one by
 * one against the same `now`.
 */
#include "VeltoConnect/panel/UsageRows.h"

#include <map>

#include <unicode/calendar.h>
#include <unicode/locid.h>

#include "VeltoConnect/connect/AgoText.h"
#include "VeltoKit/foundation/UsageLevel.h"
#include "VeltoKit/foundation/UsageWords.h"

namespace velto::connect {

using platform::Date;
using std::optional;
using std::string;
using kit::percentText;
using kit::resetWords;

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

std::vector<UsageRow> usageRows(const optional<UsageFile>& file, Date now, const icu::Calendar& calendar,
                                const icu::Locale& locale) {
    std::vector<UsageRow> rows;
    if (!file) return rows;
    std::map<string, int> perBot;
    // The totals must be complete before the loop below, so that the first of two accounts of one
    // bot also gets its machine note.
    for (const UsageFile::Account& a : file->accounts) ++perBot[a.bot];

    for (size_t i = 0; i < file->accounts.size(); ++i) {
        const UsageFile::Account& a = file->accounts[i];
        const string name = a.name ? *a.name : providerName(a.bot);
        UsageRow row;
        // The index keeps ids distinct when a bot has several accounts, as in "0 x" and "1 x"; it
        // also means that an id changes when the file's order does.
        row.id = std::to_string(i) + " " + a.bot;

        std::vector<string> parts;
        if (perBot[a.bot] >= 2 && !a.machine.empty()) parts.push_back("On " + a.machine);
        // A reading exactly 600 seconds old gets no note; at 601 seconds it does.
        if (const auto& readAt = a.readAt; readAt && (now - *readAt).count() > 600)
            parts.push_back("Read " + agoText(*readAt, now, locale));
        if (!parts.empty()) row.note = parts.size() == 2 ? parts[0] + " · " + parts[1] : parts[0];

        // A problem hides the limits even when the account has some.
        if (a.problem) {
            row.problem = name + " · " + *a.problem;
        } else if (a.limits.empty()) {
            row.problem = name + " · Nothing read yet";
        } else {
            for (size_t j = 0; j < a.limits.size(); ++j) {
                const UsageFile::Limit& l = a.limits[j];
                LimitLine line;
                const auto& reset = l.resetsAt;
                string words;
                // Once the reset time has come, the percentage belongs to a window that is over,
                // so the line gets no fraction and a faint tone.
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

}  // namespace velto::connect
