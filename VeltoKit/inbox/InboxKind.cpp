/*
 * Maps inbox kinds to their wire words and symbols. The words live in rawValue alone: parsing
 * searches them there, and the JSON decoder adds the fallback to other on top of that strict
 * lookup.
 */
#include "VeltoKit/inbox/InboxKind.h"

#include "Platform/foundation/Json.h"

namespace velto::kit {

std::string_view rawValue(InboxKind kind) {
    switch (kind) {
    case InboxKind::question: return "question";
    case InboxKind::approval: return "approval";
    case InboxKind::review: return "review";
    case InboxKind::failed: return "failed";
    case InboxKind::problem: return "problem";
    case InboxKind::other: return "other";
    }
    // Reached only by a value outside the enum. With no default label, a compiler can warn when a
    // new kind has no case.
    return "other";
}

std::optional<InboxKind> inboxKindFromRaw(std::string_view text) {
    // A new kind must join this list too, or its word would decode as other.
    for (InboxKind k : {InboxKind::question, InboxKind::approval, InboxKind::review, InboxKind::failed,
                        InboxKind::problem, InboxKind::other})
        if (rawValue(k) == text) return k;
    return std::nullopt;
}

std::string_view symbol(InboxKind kind) {
    switch (kind) {
    case InboxKind::question: return "questionmark.bubble";
    case InboxKind::approval: return "hand.raised";
    case InboxKind::review: return "checkmark.circle";
    case InboxKind::failed: return "exclamationmark.triangle";
    case InboxKind::problem: return "bolt.horizontal";
    case InboxKind::other: return "tray";
    }
    return "tray";
}

}  // namespace velto::kit

namespace velto::platform::json {

kit::InboxKind Decode<kit::InboxKind>::read(const Val& v) {
    return kit::inboxKindFromRaw(v.stringView()).value_or(kit::InboxKind::other);
}

}  // namespace velto::platform::json
