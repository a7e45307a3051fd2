#pragma once
// The switches of what this computer can share, from the features the agents report.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "VeltoConnect/connect/ConnectState.h"
#include "VeltoConnect/connect/Tone.h"

namespace velto::connect {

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

// One row per feature in the file's order; a feature proven off shows only once it is switched off, so
// that it can be switched back on.
std::vector<SwitchRow> shareRows(const std::vector<ConnectState::Feature>& features, const std::set<std::string>& off);

}  // namespace velto::connect
