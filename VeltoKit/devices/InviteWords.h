#pragma once
// Every text of the screen that invites a new computer with a one-time code: titles, buttons, how an
// invite ended, the paused notice and the text that is shared. It decides nothing about codes.

#include <optional>
#include <string>
#include <string_view>

#include "Platform/foundation/DateValue.h"

namespace velto::kit {

struct InviteWords {
    static constexpr std::string_view title = "Invite a computer";
    static constexpr std::string_view intro = "A code for the new Mac. Then type it in Velto there.";
    static constexpr std::string_view make = "Make a code";
    static constexpr std::string_view making = "Making a code\u2026";
    static constexpr std::string_view tryAgain = "Try Again";
    static constexpr std::string_view newCode = "New Code";
    static constexpr std::string_view cancelCode = "Cancel Code";
    static constexpr std::string_view problemTitle = "Couldn't make a code";
    static constexpr std::string_view ranOut = "This code ran out.";
    static constexpr std::string_view ranOutScanning = "The code ran out. Make a new one.";
    static constexpr std::string_view worksOnce = "Works once. Runs out in";
    static constexpr std::string_view steps =
        "Open Velto on the new Mac, choose Connect to an existing Velto and type this address and code. On the "
        "same network, the code is all it needs.";

    struct Ending {
        enum class Case { joined, locked, expired };
        Case kind = Case::expired;
        std::string name;  // who joined

        // "claimed" (joined, "A device" without a name), "locked", "expired"; none for any other word.
        static std::optional<Ending> of(std::string_view result, const std::optional<std::string>& machine);
        std::string words() const;
        bool operator==(const Ending&) const = default;
    };

    static std::string joined(std::string_view name);
    // The time of day in the process's locale and zone, short style.
    static std::string paused(platform::Date until);
    // An expiry equal to now is over.
    static bool isOver(platform::Date expiresAt, platform::Date now) { return !(expiresAt > now); }
    // Three lines, or four with an address; no line feed at the end.
    static std::string shareText(std::string_view code, const std::optional<std::string>& address,
                                 platform::Date expiresAt, platform::Date now);
};

}  // namespace velto::kit
