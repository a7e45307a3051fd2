/*
 * Reads a to-do from the hub's JSON and derives what the screens ask of it: whose it is, whether
 * it is personal, and a short title. States the code doesn't know are kept as text rather than
 * refused, so a to-do with a new state still reads. Ownership hangs on one special owner text,
 * `you`; any other owner is tried as a bot's id.
 */
#include "VeltoKit/inbox/TaskItem.h"

#include <unicode/uchar.h>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/Utf8.h"

namespace velto::kit {

TaskShown TaskShown::fromRaw(std::string_view raw) {
    if (raw == "todo") return todo();
    if (raw == "working") return working();
    if (raw == "review") return review();
    if (raw == "done") return done();
    if (raw == "dropped") return dropped();
    TaskShown s;
    // The text is kept so that rawValue gives it back unchanged. Equality compares it too, so two
    // different unknown states are not equal.
    s.unknown_ = std::string(raw);
    return s;
}

std::string TaskShown::rawValue() const {
    switch (case_) {
    case Case::unknown: return unknown_;
    case Case::todo: return "todo";
    case Case::working: return "working";
    case Case::review: return "review";
    case Case::done: return "done";
    case Case::dropped: return "dropped";
    }
    return unknown_;
}

std::string TaskShown::word() const {
    switch (case_) {
    case Case::working: return "Working";
    case Case::review: return "Waiting on you";
    case Case::done: return "Done";
    case Case::dropped: return "Stopped";
    // An unknown state reads as "To do", which matches TaskLists, where it is placed among the
    // to-dos.
    default: return "To do";
    }
}

const std::vector<TaskShown>& TaskShown::order() {
    static const std::vector<TaskShown> o = {working(), review(), todo(), done(), dropped()};
    return o;
}

TaskItem TaskItem::read(const platform::json::Obj& o) {
    TaskItem t;
    t.id = o.required<std::string>("id");
    t.title = o.required<std::string>("title");
    t.note = o.lenient<std::string>("note");
    t.owner = o.lenient<std::string>("owner", std::string(you));
    t.state = o.lenient<TaskShown>("state", TaskShown());
    // Falls back to the state just read, so `state` must be read before this line.
    t.shown = o.lenient<TaskShown>("shown", t.state);
    t.project = o.lenient<std::string>("project");
    t.part = o.lenient<std::string>("part");
    t.planItem = o.lenient<std::string>("planItem");
    t.chats = o.lenient<std::vector<std::string>>("chats", {});
    t.reviewer = o.lenient<std::string>("reviewer");
    t.rounds = o.lenient<int64_t>("rounds", 0);
    t.lastRun = o.lenient<LastRun>("lastRun");
    t.handoff = o.lenient<std::string>("handoff");
    t.createdBy = o.lenient<std::string>("createdBy", "");
    t.updatedBy = o.lenient<std::string>("updatedBy", "");
    t.createdAt = o.lenientTime("createdAt");
    t.updatedAt = o.lenientTime("updatedAt");
    t.reviewAt = o.lenientTime("reviewAt");
    t.doneAt = o.lenientTime("doneAt");
    t.due = o.lenient<std::string>("due");
    t.sourceChat = o.lenient<std::string>("sourceChat");
    t.sourceProject = o.lenient<std::string>("sourceProject");
    t.blocked = o.lenient<Blocked>("blocked");
    return t;
}

std::optional<BotID> TaskItem::bot() const {
    if (isYours()) return std::nullopt;
    return BotID::fromRaw(owner);
}

// An empty project or plan item counts the same as none.
bool TaskItem::isPersonal() const {
    return isYours() && (!project || project->empty()) && (!planItem || planItem->empty());
}

// Lengths are counted in graphemes, not bytes. With n = 10, "Buy milk and bread" is first cut to
// nine, "Buy milk ", then at the blank, giving "Buy milk…". An n below 2 leaves no room for a cut,
// so the whole title is returned.
std::string TaskItem::shortTitle(std::size_t n) const {
    const std::string_view t = platform::trimWhitespace(title);
    if (n < 2 || n >= platform::graphemeCount(t)) return std::string(t);
    std::string_view cut = platform::graphemePrefix(t, n - 1);
    if (const std::size_t blank = cut.rfind(' '); blank != std::string_view::npos) {
        // The word break is used only if at least half of n remains. With n = 10, "A considerable"
        // would shrink to "A", so it is cut within the word instead: "A conside…".
        if (platform::graphemeCount(cut.substr(0, blank)) >= n / 2) cut = cut.substr(0, blank);
    }
    // Drops blanks and punctuation left at the cut, so the "…" doesn't follow a comma.
    cut = platform::trimIf(cut, [](char32_t c) { return platform::isWhitespace(c) || u_ispunct(static_cast<UChar32>(c)); });
    return std::string(cut) + "…";
}

}  // namespace velto::kit

namespace velto::platform::json {

kit::TaskShown Decode<kit::TaskShown>::read(const Val& v) { return kit::TaskShown::fromRaw(v.stringView()); }

}  // namespace velto::platform::json
