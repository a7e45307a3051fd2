/*
 * Turns the kind, status and progress lines of away access into the addresses, words and step rows
 * that screens show. A list can start from the steps a kind may take and then have progress lines
 * folded in one at a time, or be built in one go from a status's checks. The step id ties these
 * together: it selects the title and finds the row a progress line replaces. Rows are passed in
 * and returned, so no list is kept here.
 */
#include "VeltoKit/setup/Away.h"

#include <algorithm>

#include "VeltoKit/connection/ConnectionState.h"

namespace velto::kit::setup {

using platform::Url;

std::string Away::shown(std::string_view text) {
    auto url = Url::parse(text);
    if (!url || url->host().empty()) return std::string(text);
    return url->port() ? url->host() + ":" + std::to_string(*url->port()) : url->host();
}

std::string_view Away::workingWord(AwayCheckState state, bool checked) {
    switch (state.value) {
    case AwayCheckState::yes: return "Works";
    case AwayCheckState::no: return "Doesn't answer";
    // Both waiting and unknown end here; `checked` tells a check without a clear answer from one
    // that never ran.
    default: return checked ? "Unknown" : "Not checked";
    }
}

// The two steps shared by all kinds are tested first. A step without words for its kind is shown
// by its id.
std::string Away::title(AwayKind kind, std::string_view step) {
    if (step == AwayCheck::answersHere) return "Answers on this computer";
    if (step == AwayCheck::phoneAway) return "Your phone, away from home";
    if (kind == AwayKind::tailscale) {
        if (step == "installed") return "Tailscale on this computer";
        if (step == "signedIn") return "Signed in";
        if (step == "https") return "Secure address";
        if (step == "serving") return "Shares Velto";
    } else if (kind == AwayKind::cloudflare) {
        if (step == "installed") return "Cloudflare's tunnel program";
        if (step == "signedIn") return "Signed in to Cloudflare";
        if (step == "https") return "Your web address";
        if (step == "serving") return "Tunnel running";
    } else if (step == "https") {
        return "Secure address";
    }
    return std::string(step);
}

std::vector<std::string_view> Away::parts(AwayKind kind, AwaySource source, bool managed) {
    static const std::vector<std::string_view> all{"installed", "signedIn", "https", "serving", "answersHere", "phoneAway"};
    static const std::vector<std::string_view> addressOnly{"https", "answersHere", "phoneAway"};
    switch (kind.value) {
    case AwayKind::off: return {};
    case AwayKind::tailscale: return source == AwaySource::settingsFile ? addressOnly : all;
    // The full list needs a managed tunnel whose address isn't from the settings file; otherwise
    // only the address steps apply.
    case AwayKind::cloudflare: return managed && source != AwaySource::settingsFile ? all : addressOnly;
    case AwayKind::custom: return addressOnly;
    }
    return {};
}

std::vector<AwayStepRow> Away::startingRows(AwayKind kind) {
    std::vector<AwayStepRow> out;
    // Before anything has run, source and managed are not known: every step the kind may take.
    for (auto id : parts(kind, AwaySource::none, true))
        out.push_back(AwayStepRow{std::string(id), title(kind, id), AwayCheckState::unknown, "", {}, {}, {}});
    return out;
}

std::vector<AwayStepRow> Away::rows(const AwayStatus& status) {
    std::vector<AwayStepRow> out;
    for (const auto& check : status.checks)
        out.push_back(AwayStepRow{check.id, check.title, check.state, check.detail, {}, {}, {}});
    return out;
}

std::vector<AwayStepRow> Away::apply(const AwayProgress& line, std::vector<AwayStepRow> rows) {
    if (!line.step) return rows;
    const std::string& id = *line.step;
    auto same = std::find_if(rows.begin(), rows.end(), [&](const AwayStepRow& r) { return r.id == id; });

    AwayStepRow row;
    row.id = id;
    // Only "working" leaves the state empty, which marks the row as under way. An absent or
    // unfamiliar state becomes unknown.
    if (line.state != "working")
        row.state = line.state ? AwayCheckState::exactly(*line.state).value_or(AwayCheckState::unknown)
                               : AwayCheckState::unknown;
    row.title = line.title.value_or(id);
    row.detail = line.detail.value_or("");
    row.need = line.need;
    if (line.open)
        if (auto url = Url::parse(*line.open); url && url->scheme() == "https") row.open = std::move(url);
    // The address is the one value carried over from the earlier row, so it must be read before
    // that row is overwritten below.
    row.address = line.address ? line.address : (same != rows.end() ? same->address : std::nullopt);

    if (same != rows.end())
        *same = std::move(row);
    else
        rows.push_back(std::move(row));
    return rows;
}

const std::string& Away::tailscaleForPhone() {
    static const std::string address(ConnectionState::tailscaleForPhone);
    return address;
}

}  // namespace velto::kit::setup
