/*
 * Reads a copy's place from hub JSON, words it for the user and writes it back. Kind is settled
 * first and freshness counts only for a plain copy. An unknown kind keeps its text, so writing it
 * out again gives the hub's own word.
 */
#include "VeltoKit/plans/CopyPlace.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/foundation/HubTimeText.h"
#include "VeltoKit/foundation/TimeShown.h"

namespace velto::kit {

CopyKind CopyKind::fromRaw(std::string_view text) {
    if (text == "main") return main();
    if (text == "copy") return copy();
    if (text == "own") return own();
    return unknown(std::string(text));
}

CopyKind CopyKind::read(const platform::json::Val& v) {
    if (!v.isString()) return unknown("");
    return fromRaw(v.stringView());
}

std::string CopyKind::rawValue() const {
    switch (case_) {
    case Case::main: return "main";
    case Case::copy: return "copy";
    case Case::own: return "own";
    case Case::unknown: return text_;
    }
    // Reached only if the enum holds a value outside the four cases; the switch has no default, so
    // a compiler can warn about a case added later.
    return text_;
}

std::string_view CopyKind::role() const {
    switch (case_) {
    case Case::main: return "Main";
    case Case::copy: return "Copy";
    case Case::own: return "Has its own folder";
    case Case::unknown: return "Can't tell";
    }
    return "Can't tell";
}

std::string CopyPlace::words(platform::Date now) const {
    switch (kind.kind()) {
    case CopyKind::Case::main: return "main copy";
    case CopyKind::Case::own: return "its own folder";
    case CopyKind::Case::unknown: return "can't tell which copy";
    case CopyKind::Case::copy: break;
    }
    // Only a copy gets this far. Freshness outranks the sync time: with `no` or `unknown` the time
    // is left out even when `syncedAt` is set.
    switch (fresh) {
    case status::Proof::no: return "copy \u00B7 not up to date";
    case status::Proof::unknown: return "copy \u00B7 can't tell if it's up to date";
    case status::Proof::yes: break;
    }
    // Known to be fresh but with no time to show, so the words stop at "up to date".
    if (!syncedAt) return "copy \u00B7 up to date";
    return "copy \u00B7 synced " + TimeShown::words(*syncedAt, now);
}

CopyPlace CopyPlace::read(const platform::json::Obj& o) {
    CopyPlace p;
    if (auto kind = o.find("kind")) p.kind = CopyKind::read(*kind);
    // A missing or unreadable proof becomes unknown, so a copy is not called up to date without
    // the hub saying so.
    p.fresh = o.lenient<status::Proof>("fresh", status::Proof::unknown);
    p.syncedAt = o.lenientTime("syncedAt");
    p.why = o.lenient<std::string>("why");
    return p;
}

platform::json::Ordered CopyPlace::toJson() const {
    platform::json::Ordered out = platform::json::Ordered::object();
    out["kind"] = kind.rawValue();
    out["fresh"] = std::string(status::rawValue(fresh));
    if (syncedAt) out["syncedAt"] = hubTimeText(*syncedAt);
    platform::json::putOptional(out, "why", why);
    return out;
}

}  // namespace velto::kit
