#pragma once
// One item of a project's plan (a step, an idea or a problem) with the chats linked to it and the
// outside app working on it. Read tolerantly: only its id and title are required.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/foundation/Blocked.h"
#include "VeltoKit/plans/PlanKind.h"
#include "VeltoKit/plans/PlanWorker.h"

namespace velto::kit {

struct PlanChatLink {
    std::string chatId;
    bool isHelper = false;  // the wire's "role" is exactly "helper"
    std::optional<std::string> report;
    std::optional<platform::Date> reportedAt;
    std::optional<std::string> bot;

    static PlanChatLink read(const platform::json::Obj& o);
    bool operator==(const PlanChatLink&) const = default;
};

struct PlanItem {
    std::string id;
    std::string project;
    std::optional<std::string> part;  // a ProjectPart's id
    PlanKind kind = PlanKind::fromRaw("");
    std::string title;
    std::optional<std::string> note;
    PlanState state = PlanState::fromRaw("");
    std::optional<std::string> owner;  // "you" is the user of this client
    std::int64_t position = 0;
    std::string createdBy;
    std::string updatedBy;
    std::optional<platform::Date> createdAt;
    std::optional<platform::Date> updatedAt;
    std::optional<platform::Date> doneAt;
    std::vector<std::string> chats;
    std::optional<Blocked> blocked;
    std::optional<platform::Date> archivedAt;
    std::optional<std::string> liveLine;
    std::vector<PlanChatLink> chatLinks;
    std::optional<PlanWorker> worker;

    // The helpers' written reports, oldest first (a report without a time first).
    std::vector<PlanChatLink> helperReports() const;
    // The note without the helper reports the hub appended to it; none when nothing else is left.
    std::optional<std::string> noteWithoutReports() const;
    bool isArchived() const { return archivedAt.has_value(); }
    bool isYours() const { return owner == "you"; }
    // Whose turn the item is; never `problem`, which only the hub says.
    std::optional<AttentionReason> attention() const;

    // The local picture of a change of kind, state or owner, shown until the hub answers. None keeps the
    // kind, state or owner; an owner given as none clears it.
    PlanItem with(std::optional<PlanKind> newKind, std::optional<PlanState> newState,
                  std::optional<std::optional<std::string>> newOwner, platform::Date now) const;

    // Whether this item was done later than the other: each by its doneAt, else its updatedAt, else
    // the distant past.
    bool doneMoreRecently(const PlanItem& than) const;

    static PlanItem read(const platform::json::Obj& o);
    bool operator==(const PlanItem&) const = default;
};

}  // namespace velto::kit
