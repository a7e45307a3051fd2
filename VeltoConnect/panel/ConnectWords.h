#pragma once
// The panel's words that stand apart from the health: the last trouble, the share switches and the
// pairing code with its expiry words.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "VeltoConnect/connect/ConnectState.h"
#include "VeltoConnect/connect/Tone.h"

namespace velto::connect {

// The last error the agents reported (not the kit's trouble of the same name).
struct Trouble {
    std::string text;
    // How long ago, in `agoText` words; none when its stamp doesn't read.
    std::optional<std::string> ago;
    // Shown prominently: anything but a healthy connection.
    bool loud = false;
    bool operator==(const Trouble&) const = default;
};

// One switch of what this computer can share.
struct SwitchRow {
    std::string id;
    std::string name;
    bool isOn = false;
    Tone tone = Tone::faint;
    std::optional<std::string> status;
    std::optional<std::string> detail;
    bool operator==(const SwitchRow&) const = default;
};

// The code this computer waits to have approved; both none while a new one is on its way.
struct CodeToApprove {
    std::optional<std::string> code;
    std::optional<std::string> expires;
    bool operator==(const CodeToApprove&) const = default;
};

// The time left before `expiry`, cut down to whole seconds: "45s" up to 59, then whole minutes cut
// down ("1m" for 60 s and for 119 s). At least "1s".
std::string expiryWords(platform::Date expiry, platform::Date now);

// The code while its expiry reads and lies ahead, with "Expires in " and the expiry words.
CodeToApprove codeToApprove(const std::optional<ConnectState::Pairing>& pairing, platform::Date now);

// One row per feature in the file's order; a feature proven off shows only once it is switched off, so
// that it can be switched back on.
std::vector<SwitchRow> shareRows(const std::vector<ConnectState::Feature>& features, const std::set<std::string>& off);

}  // namespace velto::connect
