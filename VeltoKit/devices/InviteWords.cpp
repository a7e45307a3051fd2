/*
 * Builds the invite texts that depend on a result, a name or a time. Ending::of() turns a result
 * word into an Ending, whose words() picks the sentence and shares joined() for a claimed code.
 * The paused notice gets its clock time from ICU, and shareText() works out the minutes left from
 * the two dates it is given.
 */
#include "VeltoKit/devices/InviteWords.h"

#include <cmath>
#include <memory>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace velto::kit {

std::optional<InviteWords::Ending> InviteWords::Ending::of(std::string_view result,
                                                           const std::optional<std::string>& machine) {
    if (result == "claimed") return Ending{Case::joined, machine.value_or("A device")};
    if (result == "locked") return Ending{Case::locked, {}};
    if (result == "expired") return Ending{Case::expired, {}};
    return std::nullopt;
}

std::string InviteWords::Ending::words() const {
    switch (kind) {
    case Case::joined: return joined(name);
    case Case::locked: return "Too many wrong codes were tried, so this code was ended. Make a new one in a few minutes.";
    case Case::expired: return std::string(ranOut);
    }
    return std::string(ranOut);
}

std::string InviteWords::joined(std::string_view name) {
    return std::string(name) + " joined. It shows on the Devices page once it checks in.";
}

std::string InviteWords::paused(platform::Date until) {
    std::string time;
    // ICU gives the caller ownership and may return null, hence the unique_ptr and the check
    // before use.
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort));
    if (format) {
        icu::UnicodeString text;
        // ICU counts dates in milliseconds, so the seconds are multiplied by 1000.
        format->format(until.unixSeconds() * 1000.0, text);
        // Newer locale data puts a narrow no-break space before the day period; the shared text reads plainly.
        text.findAndReplace(icu::UnicodeString(static_cast<UChar32>(0x202F)), icu::UnicodeString(" "));
        text.toUTF8String(time);
    }
    return "Codes are paused. Too many wrong codes were tried, so new devices can join again at " + time + ".";
}

std::string InviteWords::shareText(std::string_view code, const std::optional<std::string>& address,
                                   platform::Date expiresAt, platform::Date now) {
    // Rounded up, so a started minute counts whole: 61 seconds left become 2 minutes, 60 stay 1.
    const double minutes = std::ceil((expiresAt - now).count() / 60.0);
    std::string count = "1 minute";
    // Anything below 2 keeps the singular text, including an expiry that has already passed.
    if (minutes >= 2) {
        // Far-off expiries are held at a number that still prints as digits.
        const double held = std::fmin(minutes, 9.0e15);
        // The cast is defined only for values a long long can hold, which the cap guarantees.
        count = std::to_string(static_cast<long long>(held)) + " minutes";
    }
    std::string out = "Velto code: " + std::string(code) + "\nWorks once, for the next " + count + ".";
    if (address && !address->empty()) out += "\nAddress: " + *address;
    out += "\nIn Velto on the new Mac, choose Connect to an existing Velto and type them in.";
    return out;
}

}  // namespace velto::kit
