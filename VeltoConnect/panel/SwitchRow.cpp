/*
 * Turns the reported features into switch rows from two facts: the feature's proof and whether its
 * id is in `off`.
 */
#include "VeltoConnect/panel/SwitchRow.h"

namespace velto::connect {

std::vector<SwitchRow> shareRows(const std::vector<ConnectState::Feature>& features, const std::set<std::string>& off) {
    std::vector<SwitchRow> rows;
    for (const auto& f : features) {
        const bool isOff = off.count(f.id) != 0;
        switch (f.proof) {
            case Proof::yes:
                rows.push_back({f.id, f.name, !isOff, isOff ? Tone::faint : Tone::good, std::nullopt, std::nullopt});
                break;
            case Proof::no:
                if (isOff) rows.push_back({f.id, f.name, false, Tone::faint, std::nullopt, std::nullopt});
                break;
            case Proof::unknown:
                // Without proof the switch still follows `off`, but its tone is faint even when
                // on, and the status word tells why.
                rows.push_back({f.id, f.name, !isOff, Tone::faint, std::string("Not checked"), std::nullopt});
                break;
        }
    }
    return rows;
}

}  // namespace velto::connect
