/*
 * Fills one WorkTimeline shape from either of two sources. The hub's JSON reply goes through the
 * read functions, while from joins a run history with the files bots wrote and marks the result as
 * not whole. workTimeline asks the hub and gives an empty optional when the hub lacks the action,
 * which keeps that case apart from a real failure. eventsOf then narrows the events by tab and by
 * filter, and link and runID turn a single event back into something to open or look up. The ids
 * that from writes and the pieces that runID cuts out must stay in step.
 */
#include "VeltoKit/worklog/WorkTimeline.h"

#include <algorithm>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Text.h"
#include "VeltoKit/connection/HubErrorRules.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubActionAs.h"

namespace velto::kit {

using platform::json::DecodeError;
using platform::json::DecodeFailure;
using platform::json::Obj;

namespace {

struct KindRow {
    WorkEvent::Kind kind;
    std::string_view raw;
};
// Read in both directions, so a new kind needs a row here: without one, rawValue calls it
// "message" and workEventKind refuses its text.
constexpr KindRow kindRows[] = {
    {WorkEvent::Kind::message, "message"},           {WorkEvent::Kind::taskCreated, "task-created"},
    {WorkEvent::Kind::taskDone, "task-done"},         {WorkEvent::Kind::filesEdited, "files-edited"},
    {WorkEvent::Kind::routineDone, "routine-done"},   {WorkEvent::Kind::routineFailed, "routine-failed"},
    {WorkEvent::Kind::runFailed, "run-failed"},
};

}  // namespace

// The views point at string literals, so a result stays valid for the life of the program.
std::string_view rawValue(WorkEvent::Kind kind) {
    for (const auto& r : kindRows)
        if (r.kind == kind) return r.raw;
    return "message";
}

// The match is exact, case included: "task-done" is found, "Task-Done" gives none, which
// WorkEvent::read turns into a decode failure.
std::optional<WorkEvent::Kind> workEventKind(std::string_view raw) {
    for (const auto& r : kindRows)
        if (r.raw == raw) return r.kind;
    return std::nullopt;
}

WorkEvent WorkEvent::read(const Obj& o) {
    WorkEvent e;
    e.id = o.required<std::string>("id");
    const auto kind = o.need("kind");
    const auto k = workEventKind(kind.stringView());
    // The next line dereferences k, so this call has to leave the function by throwing.
    if (!k) kind.fail(DecodeError::Kind::corrupted, "Not an event kind: " + std::string(kind.stringView()));
    e.kind = *k;
    e.target = o.required<std::string>("target");
    const auto at = o.lenientTime("at");
    if (!at) {
        // The path names the field inside its parent: a parent path p gives "p.at", and an empty
        // one gives plain "at" without a leading dot.
        const std::string path = o.path().empty() ? std::string("at") : o.path() + ".at";
        throw DecodeFailure(DecodeError{DecodeError::Kind::corrupted, path, "An event has to say when it happened."});
    }
    e.at = *at;
    e.actor = o.lenient<std::string>("actor");
    e.label = o.lenient<std::string>("label", "");
    e.project = o.lenient<std::string>("project");
    e.detail = o.lenient<std::string>("detail");
    e.recipient = o.lenient<std::string>("recipient");
    e.count = o.lenient<int64_t>("count");
    return e;
}

// The values are given by position, so their order must follow the fields of CurrentWork. The JSON
// key is "chatId", though the field is chatID.
CurrentWork CurrentWork::read(const Obj& o) {
    return CurrentWork{o.required<std::string>("id"), o.required<std::string>("chatId"), o.required<std::string>("actor"),
                       o.lenient<std::string>("label", ""), o.lenient<std::string>("project")};
}

// The events stay in the order they were read; unlike from, nothing is sorted here.
WorkTimeline WorkTimeline::read(const Obj& o) {
    WorkTimeline t;
    t.active = o.lenientList<CurrentWork>("active");
    t.events = o.lenientList<WorkEvent>("events");
    t.more = o.lenient<bool>("more", false);
    t.whole = true;
    return t;
}

// The meaning of target follows the kind: a task, a routine or a chat id. An edit prefers its
// project and falls back on the chat.
WorkLink WorkEvent::link() const {
    switch (kind) {
        case Kind::taskCreated:
        case Kind::taskDone: return {WorkLink::Case::task, target};
        case Kind::routineDone:
        case Kind::routineFailed: return {WorkLink::Case::routine, target};
        case Kind::filesEdited:
            if (project) return {WorkLink::Case::project, *project};
            return {WorkLink::Case::chat, target};
        case Kind::message:
        case Kind::runFailed: return {WorkLink::Case::chat, target};
    }
    return {WorkLink::Case::chat, target};
}

ScreenLink WorkLink::screenLink() const {
    switch (kind) {
        case Case::chat: return ScreenLink::named(ScreenLink::Kind::chat, id);
        case Case::task: return ScreenLink::named(ScreenLink::Kind::task, id);
        case Case::routine: return ScreenLink::named(ScreenLink::Kind::routine, id);
        case Case::project: return ScreenLink::named(ScreenLink::Kind::project, id);
    }
    return ScreenLink::named(ScreenLink::Kind::chat, id);
}

// Undoes the ids built in WorkTimeline::from. Other kinds give none, even when their id holds a
// colon.
std::optional<std::string> WorkEvent::runID() const {
    const std::size_t first = id.find(':');
    if (first == std::string::npos) return std::nullopt;
    // Nothing follows the run id here, so the whole rest is taken: "run:a:b" gives "a:b".
    if (kind == Kind::runFailed) return id.substr(first + 1);
    if (kind == Kind::filesEdited) {
        // "files:" run ":" bot; a run id may hold colons itself, so the bot is only the last piece.
        const std::size_t last = id.rfind(':');
        // A single colon, as in "files:r1", leaves no bot piece to cut off, so no run is named.
        if (last == first) return std::nullopt;
        // For "files:a:b:ana" the colons used are at 5 and 9, so 3 characters from 6 on are taken:
        // "a:b".
        return id.substr(first + 1, last - first - 1);
    }
    return std::nullopt;
}

std::map<std::string, std::vector<BotFile>> filesWritten(const std::vector<ActivityRun>& runs,
                                                         const std::vector<BotFile>& files) {
    // Grouping by chat spares comparing a file with the runs of other chats. The pointers lead
    // into runs, which must stay unchanged until the function returns.
    std::map<std::string, std::vector<const ActivityRun*>> byChat;
    for (const auto& r : runs) byChat[r.chatID].push_back(&r);
    std::map<std::string, std::vector<BotFile>> out;
    for (const auto& f : files) {
        auto it = byChat.find(f.chatID);
        if (it == byChat.end()) continue;
        const ActivityRun* chosen = nullptr;
        for (const ActivityRun* r : it->second) {
            // A run that hasn't started yet is placed by the time it was queued.
            const platform::Date start = r->startedAt.value_or(r->queuedAt);
            // With a file written at 100 s, a run started at 105 s still qualifies and one at 106
            // s doesn't.
            if (start > f.at + platform::Duration(5) || r->machine != f.machine) continue;
            // The latest start wins: of runs started at 10 s and 50 s, a file at 60 s goes to the
            // second. On a tie the earlier one in the list stays. When a run ended plays no part.
            if (!chosen || start > chosen->startedAt.value_or(chosen->queuedAt)) chosen = r;
        }
        // A file that fits no run is left out, and a run without files gets no entry.
        if (chosen) out[chosen->id].push_back(f);
    }
    // from relies on this order when it takes the last file as the latest one.
    for (auto& [id, list] : out)
        std::stable_sort(list.begin(), list.end(), [](const BotFile& a, const BotFile& b) { return a.at < b.at; });
    return out;
}

// A run can give an edit event, a failure event, both or neither, and a working run also gets an
// entry in active.
WorkTimeline WorkTimeline::from(const std::vector<ActivityRun>& runs, const std::vector<BotFile>& files) {
    WorkTimeline t;
    t.whole = false;
    const auto written = filesWritten(runs, files);
    for (const auto& r : runs) {
        if (auto it = written.find(r.id); it != written.end() && !it->second.empty()) {
            WorkEvent e;
            // runID reads the run back from this form, so the prefix, the colons and the bot at
            // the end belong together.
            e.id = "files:" + r.id + ":" + r.bot.rawValue();
            e.kind = WorkEvent::Kind::filesEdited;
            // All files of a run become one event, dated by the last one written.
            e.at = it->second.back().at;
            e.actor = r.bot.rawValue();
            e.label = r.chatTitle;
            e.project = r.project;
            e.target = r.chatID;
            t.events.push_back(std::move(e));
        }
        // A failure without an end time is passed over, because an event needs a time to be sorted
        // by.
        if (r.outcome == RunOutcome::failed && r.endedAt) {
            WorkEvent e;
            e.id = "run:" + r.id;
            e.kind = WorkEvent::Kind::runFailed;
            e.at = *r.endedAt;
            e.actor = r.bot.rawValue();
            e.label = r.chatTitle;
            e.project = r.project;
            e.target = r.chatID;
            e.detail = r.detail;
            t.events.push_back(std::move(e));
        }
        if (r.outcome == RunOutcome::working)
            t.active.push_back(CurrentWork{r.id, r.chatID, r.bot.rawValue(), r.chatTitle, r.project});
    }
    // Newest first. At equal times the larger id leads, so "run:a" comes before "files:a:ana"
    // whatever the order of the runs.
    std::stable_sort(t.events.begin(), t.events.end(), [](const WorkEvent& a, const WorkEvent& b) {
        if (a.at != b.at) return a.at > b.at;
        return a.id > b.id;
    });
    return t;
}

// The list is written out by hand, so a new ActivityKind has to be added here as well as to id,
// title and shows.
const std::vector<ActivityKind>& allActivityKinds() {
    static const std::vector<ActivityKind> all{ActivityKind::all,      ActivityKind::tasks,    ActivityKind::messages,
                                               ActivityKind::projects, ActivityKind::routines, ActivityKind::failed};
    return all;
}

std::string_view id(ActivityKind kind) {
    switch (kind) {
        case ActivityKind::all: return "all";
        case ActivityKind::tasks: return "tasks";
        case ActivityKind::messages: return "messages";
        case ActivityKind::projects: return "projects";
        case ActivityKind::routines: return "routines";
        case ActivityKind::failed: return "failed";
    }
    return "all";
}

std::string_view title(ActivityKind kind) {
    switch (kind) {
        case ActivityKind::all: return "All activity";
        case ActivityKind::tasks: return "Tasks";
        case ActivityKind::messages: return "Bot messages";
        case ActivityKind::projects: return "Project edits";
        case ActivityKind::routines: return "Routines";
        case ActivityKind::failed: return "Issues";
    }
    return "All activity";
}

// The tabs overlap: a failed routine shows under both routines and failed. The failed tab picks
// the same two kinds as WorkEvent::isProblem.
bool shows(ActivityKind kind, const WorkEvent& event) {
    using K = WorkEvent::Kind;
    const K k = event.kind;
    switch (kind) {
        case ActivityKind::all: return true;
        case ActivityKind::tasks: return k == K::taskCreated || k == K::taskDone;
        case ActivityKind::messages: return k == K::message;
        case ActivityKind::projects: return k == K::filesEdited;
        case ActivityKind::routines: return k == K::routineDone || k == K::routineFailed;
        case ActivityKind::failed: return k == K::routineFailed || k == K::runFailed;
    }
    return false;
}

// An event has to pass both the tab and the filter, and the order of events is kept.
std::vector<WorkEvent> WorkTimeline::eventsOf(ActivityKind kind, const ActivityFilter& filter, const ActorBot& bot) const {
    std::vector<WorkEvent> out;
    // Dereferences botID, so it may run only for a filter that names a bot; the conditional below
    // calls it after ruling out all and failed.
    auto gives = [&](const std::optional<std::string>& who) {
        if (!who) return false;
        const auto b = bot(*who);
        return b && *b == *filter.botID();
    };
    for (const auto& e : events) {
        if (!shows(kind, e)) continue;
        // With a bot filter either end counts, so a message from one bot to another appears under
        // both.
        const bool passes = filter.kind() == ActivityFilter::Case::all      ? true
                            : filter.kind() == ActivityFilter::Case::failed ? e.isProblem()
                                                                            : gives(e.actor) || gives(e.recipient);
        if (passes) out.push_back(e);
    }
    return out;
}

// Each bot is tried by raw value and then by name before the next one, so an earlier bot's display
// name wins over a later bot's raw value.
std::optional<BotID> WorkActor::bot(std::string_view actor, const std::vector<BotID>& among, const BotName& name) {
    const std::string wanted = platform::lowercased(actor);
    for (const auto& b : among) {
        if (platform::lowercased(b.rawValue()) == wanted) return b;
        if (platform::lowercased(name(b)) == wanted) return b;
    }
    return std::nullopt;
}

// The coroutine keeps only a reference to api, which must outlive the wait for the reply.
asio::awaitable<platform::Result<std::optional<WorkTimeline>, HubFailure>> workTimeline(HubAPI& api) {
    auto reply = co_await api.actionAs<WorkTimeline>("activity.timeline", platform::json::Ordered::object());
    if (!reply) {
        // Has to come before the general error return, or a hub without the action would look like
        // a failed call.
        if (hubLacksMethod(reply.error())) co_return std::optional<WorkTimeline>();
        co_return reply.error();
    }
    co_return std::optional<WorkTimeline>(std::move(reply.value()));
}

}  // namespace velto::kit
