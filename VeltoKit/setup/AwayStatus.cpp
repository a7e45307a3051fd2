/*
 * Maps the kinds, check answers and address sources of away access to and from their JSON texts,
 * and words a whole status for display. The word tables are indexed by enum value, and the readers
 * turn a matching table position back into that value. An unfamiliar text never fails a reader of
 * these three types; it takes a fallback value. The summary and the shown address take their
 * wording from Away.
 */
#include "VeltoKit/setup/AwayStatus.h"

#include "Platform/foundation/Json.h"
#include "VeltoKit/setup/Away.h"

namespace velto::kit::setup {

using platform::Date;
using platform::json::Obj;
using platform::json::Val;

namespace {

struct KindWords {
    std::string_view raw, title, shortTitle, line, symbol;
};

// Looked up by AwayKind::Value, so the entries must stay in the enum's order: off, tailscale,
// cloudflare, custom.
constexpr std::array<KindWords, 4> kindWords{{
    {"off", "Home Wi-Fi only", "Home Wi-Fi only", "Add a way later in Settings.", "wifi"},
    {"tailscale", "Tailscale", "Tailscale", "Free and private. App on this computer and your phone.",
     "point.3.filled.connected.trianglepath.dotted"},
    {"cloudflare", "My own web address", "Cloudflare", "Cloudflare, with a domain you own.", "link"},
    {"custom", "Another address", "Your address", "An https address you set up some other way.", "globe"},
}};

// Both state tables share the order of AwayCheckState::Value. exactly() casts a position back to
// the enum, so "waiting" at position 2 reads as waiting; moving one entry would change both
// reading and writing.
constexpr std::array<std::string_view, 4> stateRaw{"yes", "no", "waiting", "unknown"};
constexpr std::array<std::string_view, 4> stateWord{"Yes", "No", "Not yet", "Unknown"};
// In the order of AwaySource::Value; settingsFile is written with a hyphen.
constexpr std::array<std::string_view, 3> sourceRaw{"setting", "settings-file", "none"};

}  // namespace

const std::array<AwayKind, 4> AwayKind::allCases{AwayKind::off, AwayKind::tailscale, AwayKind::cloudflare,
                                                 AwayKind::custom};

// The match is exact and case-sensitive, so "Tailscale" with a capital, like an empty text, gives
// custom.
AwayKind AwayKind::fromText(std::string_view text) {
    for (auto kind : allCases)
        if (kind.rawValue() == text) return kind;
    return custom;
}

std::string_view AwayKind::rawValue() const { return kindWords[value].raw; }
std::string_view AwayKind::title() const { return kindWords[value].title; }
std::string_view AwayKind::shortTitle() const { return kindWords[value].shortTitle; }
std::string_view AwayKind::line() const { return kindWords[value].line; }
std::string_view AwayKind::symbol() const { return kindWords[value].symbol; }

// Returns none for an unfamiliar text, so that each caller picks its own fallback.
std::optional<AwayCheckState> AwayCheckState::exactly(std::string_view text) {
    for (std::size_t i = 0; i < stateRaw.size(); ++i)
        if (stateRaw[i] == text) return AwayCheckState(static_cast<Value>(i));
    return std::nullopt;
}

std::string_view AwayCheckState::rawValue() const { return stateRaw[value]; }
std::string_view AwayCheckState::word() const { return stateWord[value]; }

std::string_view AwaySource::rawValue() const { return sourceRaw[value]; }

AwaySource AwaySource::read(const Val& v) {
    auto text = v.stringView();
    for (std::size_t i = 0; i < sourceRaw.size(); ++i)
        if (sourceRaw[i] == text) return AwaySource(static_cast<Value>(i));
    return none;
}

// Only the time may be absent; a check lacking any other field fails to read.
AwayCheck AwayCheck::read(const Obj& o) {
    return AwayCheck{o.required<std::string>("id"), o.required<std::string>("title"),
                     o.required<AwayCheckState>("state"), o.required<std::string>("detail"),
                     o.optional<Date>("at")};
}

AwayPhone AwayPhone::read(const Obj& o) {
    return AwayPhone{o.required<std::string>("device"), o.required<Date>("at"), o.required<bool>("homeFailed")};
}

// The values go by position and must follow the struct's field order. An empty object reads as
// off, with an unknown state and no checks.
AwayStatus AwayStatus::read(const Obj& o) {
    return AwayStatus{o.lenient<AwayKind>("kind", AwayKind::off),
                      o.lenient<std::string>("address"),
                      o.lenient<AwaySource>("source", AwaySource::none),
                      o.lenient<bool>("managed", false),
                      o.lenient<AwayCheckState>("working", AwayCheckState::unknown),
                      o.lenient<std::vector<AwayCheck>>("checks", {}),
                      o.lenient<AwayPhone>("phone"),
                      o.lenient<Date>("checkedAt")};
}

// A working Tailscale set-up gives "Tailscale · Works". An unknown state reads "Not checked" until
// checkedAt is set, then "Unknown". Off has no state to add.
std::string AwayStatus::summary() const {
    if (kind == AwayKind::off) return std::string(kind.shortTitle());
    return std::string(kind.shortTitle()) + " \u00B7 " + std::string(Away::workingWord(working, checkedAt.has_value()));
}

std::optional<std::string> AwayStatus::shownAddress() const {
    if (!address) return std::nullopt;
    return Away::shown(*address);
}

// Gives a copy of the first check with the phone's id, or none if the status holds no such check.
std::optional<AwayCheck> AwayStatus::phoneCheck() const {
    for (const auto& check : checks)
        if (check.id == AwayCheck::phoneAway) return check;
    return std::nullopt;
}

}  // namespace velto::kit::setup

namespace velto::kit::setup {

AwayKind AwayKind::read(const platform::json::Val& v) { return fromText(v.stringView()); }
AwayCheckState AwayCheckState::read(const platform::json::Val& v) { return exactly(v.stringView()).value_or(unknown); }

}  // namespace velto::kit::setup
