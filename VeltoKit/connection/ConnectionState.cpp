/*
 * Turns what a client knows about its link to Velto into the words it shows, and carries the input
 * and the resulting view to and from JSON. failure() sorts a request's outcome into the value that
 * ConnectionInput holds, and ConnectionState::view() makes the ConnectionView from that input.
 * Enums travel as fixed words through word() and fromWord(), which share the same tables. The
 * ConnectionState functions depend only on their arguments, so they can be called in any order.
 */
#include "VeltoKit/connection/ConnectionState.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <nlohmann/json.hpp>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/Text.h"

namespace velto::kit {
namespace {

// The position of the word is cast to the enum, so each table must follow its enum's order from
// zero without gaps: "gateway" at index 2 becomes the failure with value 2. The match is exact,
// including case.
template <class E, std::size_t N>
std::optional<E> lookup(std::string_view w, const std::array<std::string_view, N>& words) {
    for (std::size_t i = 0; i < N; ++i)
        if (words[i] == w) return static_cast<E>(i);
    return std::nullopt;
}

constexpr std::array<std::string_view, 3> deviceWords{"mac", "phone", "browser"};
constexpr std::array<std::string_view, 4> failureWords{"none", "noAnswer", "gateway", "unreadable"};
constexpr std::array<std::string_view, 2> searchWords{"home", "both"};
constexpr std::array<std::string_view, 2> placeWordsList{"home", "away"};
constexpr std::array<std::string_view, 6> kindWords{"ok", "updating", "deviceOffline", "hubNotAnswering", "blocked", "noAnswer"};

template <class E>
E readWord(const platform::json::Obj& o, std::string_view key) {
    auto v = o.need(key);
    auto e = fromWord<E>(v.stringView());
    // The line after this reads *e, so it relies on fail() not returning.
    if (!e) v.fail(platform::json::DecodeError::Kind::corrupted, "Cannot read " + std::string(v.stringView()));
    return *e;
}

}  // namespace

// The tables are indexed without a range check: a new enumerator needs its word at the same
// position before it's passed here.
std::string_view word(ConnectionDevice v) { return deviceWords[static_cast<std::size_t>(v)]; }
std::string_view word(ConnectionFailure v) { return failureWords[static_cast<std::size_t>(v)]; }
std::string_view word(ConnectionSearch v) { return searchWords[static_cast<std::size_t>(v)]; }
std::string_view word(ConnectionPlace v) { return placeWordsList[static_cast<std::size_t>(v)]; }
std::string_view word(ConnectionKind v) { return kindWords[static_cast<std::size_t>(v)]; }

template <>
std::optional<ConnectionDevice> fromWord(std::string_view w) { return lookup<ConnectionDevice>(w, deviceWords); }
template <>
std::optional<ConnectionFailure> fromWord(std::string_view w) { return lookup<ConnectionFailure>(w, failureWords); }
template <>
std::optional<ConnectionSearch> fromWord(std::string_view w) { return lookup<ConnectionSearch>(w, searchWords); }
template <>
std::optional<ConnectionPlace> fromWord(std::string_view w) { return lookup<ConnectionPlace>(w, placeWordsList); }
template <>
std::optional<ConnectionKind> fromWord(std::string_view w) { return lookup<ConnectionKind>(w, kindWords); }

ConnectionInput ConnectionInput::read(const platform::json::Obj& o) {
    ConnectionInput in;
    in.device = readWord<ConnectionDevice>(o, "device");
    in.deviceOnline = o.optional<bool>("deviceOnline");
    in.failure = readWord<ConnectionFailure>(o, "failure");
    in.updating = o.required<bool>("updating");
    in.asOf = o.optional<std::string>("asOf");
    // readWord() insists on the key, so the check comes first to let an input without a search
    // through.
    if (o.hasValue("searched")) in.searched = readWord<ConnectionSearch>(o, "searched");
    return in;
}

nlohmann::ordered_json ConnectionInput::write() const {
    nlohmann::ordered_json j;
    j["device"] = word(device);
    // Tests for presence, not for the value, so a known false is written too. Empty optionals are
    // left out altogether instead of becoming null.
    if (deviceOnline) j["deviceOnline"] = *deviceOnline;
    j["failure"] = word(failure);
    j["updating"] = updating;
    if (asOf) j["asOf"] = *asOf;
    if (searched) j["searched"] = word(*searched);
    return j;
}

// Joins reason, stale and again in that order with single spaces; empty parts are skipped, so no
// stray space appears.
std::string ConnectionView::detail() const {
    std::string out;
    for (const auto* part : {&reason, &stale, &again}) {
        if (part->empty()) continue;
        if (!out.empty()) out += ' ';
        out += *part;
    }
    return out;
}

ConnectionView ConnectionView::read(const platform::json::Obj& o) {
    // The values are matched to the members by position, so this order must follow their
    // declaration. Most are strings, and a swap would still compile.
    return ConnectionView{readWord<ConnectionKind>(o, "kind"), o.required<std::string>("title"),
                          o.required<std::string>("reason"),   o.required<std::string>("stale"),
                          o.required<std::string>("again"),    o.required<std::string>("kept"),
                          o.required<std::string>("pill")};
}

nlohmann::ordered_json ConnectionView::write() const {
    nlohmann::ordered_json j;
    j["kind"] = word(kind);
    j["title"] = title;
    j["reason"] = reason;
    j["stale"] = stale;
    j["again"] = again;
    j["kept"] = kept;
    j["pill"] = pill;
    return j;
}

ConnectionView ConnectionState::view(const ConnectionInput& in) {
    ConnectionView v;
    // With no failure and no update the default view is returned, even when the device is reported
    // offline.
    if (in.failure == ConnectionFailure::none && !in.updating) return v;
    v.again = "It keeps trying and reconnects by itself.";
    v.kept = "Messages you write are kept and sent when it's back.";
    v.stale = in.asOf ? "Showing what Velto last sent, as of " + *in.asOf + "." : "Showing what Velto last sent.";
    // Only a known false counts as offline; an empty optional goes on to the next branches. Being
    // tested first, offline also wins over a running update.
    if (in.deviceOnline == false) {
        std::string device = in.device == ConnectionDevice::mac     ? "this Mac"
                             : in.device == ConnectionDevice::phone ? "this phone"
                                                                    : "this device";
        // Raises the first letter for the start of the sentence: "this Mac" gives "This Mac is
        // offline."
        device[0] = platform::asciiUpper(device[0]);
        v.kind = ConnectionKind::deviceOffline;
        v.title = "Can't reach Velto";
        v.reason = device + " is offline.";
        v.pill = "Offline";
    } else if (in.updating) {
        v.kind = ConnectionKind::updating;
        v.title = "Updating Velto";
        v.reason = "Velto is installing an update. It'll be back in a minute.";
        v.pill = "Updating Velto";
    } else {
        // The three kinds differ only in `kind`; title, reason and pill are the same.
        // ConnectionFailure::none can't arrive here, because without an update it returned at the
        // top.
        v.kind = in.failure == ConnectionFailure::gateway      ? ConnectionKind::hubNotAnswering
                 : in.failure == ConnectionFailure::unreadable ? ConnectionKind::blocked
                                                               : ConnectionKind::noAnswer;
        v.title = "Can't reach Velto";
        v.reason = "Velto can't be reached right now, so check that its computer is on and online.";
        v.pill = "Can't reach Velto";
    }
    return v;
}

// Doubles from one second up to a cap: attempts 0 to 3 wait 1, 2, 4 and 8, and from 4 on it's 15.
// Negative attempts count as 0, and the early return keeps large ones out of pow().
double ConnectionState::reconnectDelay(long long attempt) {
    attempt = std::max(0LL, attempt);
    if (attempt >= 4) return 15;
    return std::min(15.0, std::pow(2.0, static_cast<double>(attempt)));
}

std::string ConnectionState::placeWords(std::optional<ConnectionPlace> place) {
    if (!place) return "";
    return *place == ConnectionPlace::home ? "At home" : "Away";
}

std::optional<ConnectionState::AwayHelp> ConnectionState::awayHelp(std::optional<std::string_view> kind,
                                                                    std::optional<ConnectionSearch> searched,
                                                                    std::optional<bool> deviceOnline) {
    // The order of the checks matters: an offline device gets no advice about the way in, and a
    // search of the home network alone is answered before `kind` is looked at, so that advice
    // appears even without a kind.
    if (deviceOnline == false) return std::nullopt;
    if (!searched) return std::nullopt;
    if (*searched == ConnectionSearch::home)
        return AwayHelp{"Velto is set up for your home Wi-Fi only. To reach it when you're away, add a way in Velto "
                        "Connect on its computer.",
                        std::nullopt, std::nullopt};
    if (!kind) return std::nullopt;
    if (*kind == "tailscale")
        return AwayHelp{"Away from home, this phone reaches your Velto through Tailscale. If you're away, check that "
                        "Tailscale is on and signed in on this phone.",
                        "Open Tailscale", std::string(tailscaleForPhone)};
    if (*kind == "cloudflare" || *kind == "custom")
        return AwayHelp{"Away from home, this phone reaches your Velto at its own web address, so check that its "
                        "computer is on and online.",
                        std::nullopt, std::nullopt};
    // A kind without its own text gets no help instead of a guess.
    return std::nullopt;
}

// A missing status means no answer, whatever `fromHub` says. After that the hub's own reply
// outranks its status: a 503 from the hub is no failure, the same 503 from something in between is
// a gateway failure, and a 404 from there is unreadable.
ConnectionFailure ConnectionState::failure(std::optional<int> status, bool fromHub) {
    if (!status) return ConnectionFailure::noAnswer;
    if (fromHub) return ConnectionFailure::none;
    if (isGateway(*status)) return ConnectionFailure::gateway;
    return ConnectionFailure::unreadable;
}

// Both ends of 520 to 530 are included; 500 and 501 aren't gateway codes here.
bool ConnectionState::isGateway(int status) {
    return status == 502 || status == 503 || status == 504 || (status >= 520 && status <= 530);
}

}  // namespace velto::kit
