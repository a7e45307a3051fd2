/*
 * Reads plan items and their chat links from the hub's records and works out what the client shows
 * of them: the helpers' reports, the note without them, whose turn the item is and which of two
 * was done later. The note's clean-up asks for the reports first, so paragraphs are cut only when
 * a linked chat carries a report itself. A local change is made on a copy that keeps the state,
 * the done time, the block, the archive mark and the worker in step with each other.
 */
#include "VeltoKit/plans/PlanItem.h"

#include <algorithm>
#include <cmath>

#include "Platform/foundation/Json.h"

namespace velto::kit {

using platform::Date;
using platform::json::Obj;

PlanChatLink PlanChatLink::read(const Obj& o) {
    // Values are matched to the struct's fields by position, so a field moved in the header must
    // move here too. A missing role compares unequal to "helper" and gives an ordinary chat.
    return PlanChatLink{o.required<std::string>("chatId"), o.lenient<std::string>("role") == "helper",
                        o.lenient<std::string>("report"), o.lenientTime("reportedAt"), o.lenient<std::string>("bot")};
}

PlanItem PlanItem::read(const Obj& o) {
    PlanItem i;
    i.id = o.required<std::string>("id");
    i.project = o.lenient<std::string>("project", "");
    i.part = o.lenient<std::string>("part");
    i.kind = PlanKind::fromRaw(o.lenient<std::string>("kind", ""));
    i.title = o.required<std::string>("title");
    i.note = o.lenient<std::string>("note");
    i.state = PlanState::fromRaw(o.lenient<std::string>("state", ""));
    i.owner = o.lenient<std::string>("owner");
    i.position = o.lenient<std::int64_t>("position", 0);
    i.createdBy = o.lenient<std::string>("createdBy", "");
    i.updatedBy = o.lenient<std::string>("updatedBy", "");
    i.createdAt = o.lenientTime("createdAt");
    i.updatedAt = o.lenientTime("updatedAt");
    i.doneAt = o.lenientTime("doneAt");
    i.chats = o.lenient<std::vector<std::string>>("chats", {});
    i.blocked = o.lenient<Blocked>("blocked");
    i.archivedAt = o.lenientTime("archivedAt");
    i.liveLine = o.lenient<std::string>("liveLine");
    i.chatLinks = o.lenientList<PlanChatLink>("chatLinks");
    i.worker = o.lenient<PlanWorker>("worker");
    return i;
}

std::vector<PlanChatLink> PlanItem::helperReports() const {
    std::vector<PlanChatLink> out;
    for (const auto& l : chatLinks)
        if (l.isHelper && l.report && !l.report->empty()) out.push_back(l);
    // Stable, so reports with the same time, or with none, keep the order of chatLinks.
    std::stable_sort(out.begin(), out.end(), [](const PlanChatLink& a, const PlanChatLink& b) {
        return a.reportedAt.value_or(Date{-INFINITY}) < b.reportedAt.value_or(Date{-INFINITY});
    });
    return out;
}

std::optional<std::string> PlanItem::noteWithoutReports() const {
    if (!note) return std::nullopt;
    // Without a report in the chat links the note stays whole, even if a paragraph begins like
    // one.
    if (helperReports().empty()) return note;
    static constexpr std::string_view blankLine = "\n\n";
    std::string kept;
    bool first = true;
    std::string_view rest = *note;
    for (;;) {
        // Walks the paragraphs: "A", "Helper report (chat 7) ok" and "B", split by blank lines,
        // leave "A" and "B" with one blank line between them.
        auto cut = rest.find(blankLine);
        std::string_view piece = rest.substr(0, cut);
        if (!piece.starts_with("Helper report (chat ")) {
            if (!first) kept += blankLine;
            kept += piece;
            first = false;
        }
        // The last piece has no separator after it. Going on would add 2 to npos, which wraps
        // round to 1, and the loop would cut on in text already handled.
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + blankLine.size());
    }
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    auto begin = std::find_if_not(kept.begin(), kept.end(), blank);
    auto end = std::find_if_not(kept.rbegin(), kept.rend(), blank).base();
    // When all is blank, begin stands at the end of the text and end at its start, so the range
    // must not be copied.
    if (begin >= end) return std::nullopt;
    return std::string(begin, end);
}

std::optional<AttentionReason> PlanItem::attention() const {
    // Ideas never ask for attention, nor does an item someone else owns. Done, dropped and unknown
    // states fall to the default.
    if (kind.kind() == PlanKind::Case::idea || !isYours()) return std::nullopt;
    switch (state.kind()) {
    case PlanState::Case::review: return AttentionReason::review;
    case PlanState::Case::todo:
    case PlanState::Case::working: return AttentionReason::yours;
    default: return std::nullopt;
    }
}

PlanItem PlanItem::with(std::optional<PlanKind> newKind, std::optional<PlanState> newState,
                        std::optional<std::optional<std::string>> newOwner, Date now) const {
    PlanItem out = *this;
    if (newKind) out.kind = *newKind;
    if (newState) out.state = *newState;
    if (newOwner) out.owner = *newOwner;
    out.updatedBy = "You";
    out.updatedAt = now;
    bool done = out.state.kind() == PlanState::Case::done;
    bool closed = done || out.state.kind() == PlanState::Case::dropped;
    // An item that was already done keeps its first done time: done at 10:00 and given a new owner
    // at 12:00, it still says 10:00. Reopening clears it.
    out.doneAt = done ? std::optional<Date>(doneAt.value_or(now)) : std::nullopt;
    if (closed) out.blocked.reset();
    if (!closed) out.archivedAt.reset();
    out.liveLine.reset();
    // Here `owner` is the one before the change, so the worker stays only if the result is working
    // and still has the same owner.
    if (!(out.state.kind() == PlanState::Case::working && out.owner == owner)) out.worker.reset();
    return out;
}

bool PlanItem::doneMoreRecently(const PlanItem& than) const {
    auto moment = [](const PlanItem& i) -> std::optional<platform::Date> { return i.doneAt ? i.doneAt : i.updatedAt; };
    auto mine = moment(*this);
    auto theirs = moment(than);
    // Equal moments, or none on both sides, give false either way round, so the comparison is
    // strict and fit for sorting.
    if (!mine) return false;  // the distant past is never later
    return !theirs || *mine > *theirs;
}

}  // namespace velto::kit
