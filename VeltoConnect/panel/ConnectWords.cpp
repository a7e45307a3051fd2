#include "VeltoConnect/panel/ConnectWords.h"

#include <cmath>

#include "VeltoConnect/connect/PanelWords.h"

namespace velto::connect {

std::string expiryWords(platform::Date expiry, platform::Date now) {
    // Cut down, so the words never promise more time than is left; whole milliseconds first, so that a
    // stamp read with a fraction never loses a second it has. The last fraction of a second still reads as one.
    const double left = std::round((expiry - now).count() * 1000) / 1000;
    const long long r = std::max(1LL, static_cast<long long>(std::floor(left)));
    if (r <= 59) return std::to_string(r) + "s";
    return std::to_string(r / 60) + "m";
}

CodeToApprove codeToApprove(const std::optional<ConnectState::Pairing>& pairing, platform::Date now) {
    if (!pairing) return {};
    auto expiry = isoDate(pairing->expiresAt);
    if (!expiry || *expiry <= now) return {};
    return CodeToApprove{pairing->code, "Expires in " + expiryWords(*expiry, now)};
}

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
                rows.push_back({f.id, f.name, !isOff, Tone::faint, std::string("Not checked"), std::nullopt});
                break;
        }
    }
    return rows;
}

}  // namespace velto::connect
