#pragma once
// The activity timeline: the hub's past events and the work going on now, read from "activity.timeline"
// or pieced together from the run history and the files bots wrote; its filters, links and words.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <asio/awaitable.hpp>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/connection/HubFailure.h"
#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/links/ScreenLink.h"
#include "VeltoKit/worklog/ActivityRun.h"

namespace velto::kit {

class HubAPI;

struct WorkLink {
    enum class Case { chat, task, routine, project };
    Case kind = Case::chat;
    std::string id;

    ScreenLink screenLink() const;
    bool operator==(const WorkLink&) const = default;
};

// The words of one event: "messaged" "Ana" in "Site".
struct WorkWords {
    std::string action;
    std::string subject;
    std::optional<std::string> context;
    bool operator==(const WorkWords&) const = default;
};

// Turns an actor or recipient text into the name to show.
using ActorName = std::function<std::string(const std::string&)>;
// Turns a bot into its display name.
using BotName = std::function<std::string(const BotID&)>;
// Ties an actor text to a bot, when one fits.
using ActorBot = std::function<std::optional<BotID>(const std::string&)>;

struct WorkEvent {
    enum class Kind { message, taskCreated, taskDone, filesEdited, routineDone, routineFailed, runFailed };

    std::string id;
    Kind kind = Kind::message;
    platform::Date at;
    std::optional<std::string> actor;
    std::string label;
    std::optional<std::string> project;
    std::string target;
    std::optional<std::string> detail;
    std::optional<std::string> recipient;
    std::optional<int64_t> count;

    // An event whose id, kind or target can't be read is dropped by the timeline's lenient list; an
    // unreadable "at" says "An event has to say when it happened.".
    static WorkEvent read(const platform::json::Obj& o);

    bool isProblem() const { return kind == Kind::routineFailed || kind == Kind::runFailed; }
    WorkLink link() const;
    // The run inside the id of an event pieced together from runs.
    std::optional<std::string> runID() const;

    WorkWords words(const ActorName& name) const;
    std::optional<std::string> note(const ActorName& name) const;
    // The run's duration words and its file count, joined by " · ".
    static std::optional<std::string> runWords(const ActivityRun* run, int64_t files, platform::Date now);

    bool operator==(const WorkEvent&) const = default;
};

// "message", "task-created", ...
std::string_view rawValue(WorkEvent::Kind kind);
std::optional<WorkEvent::Kind> workEventKind(std::string_view raw);
// The symbol name of the platform's symbol set, and the kind's short words.
std::string_view symbol(WorkEvent::Kind kind);
std::string_view words(WorkEvent::Kind kind);

struct CurrentWork {
    std::string id;
    std::string chatID;
    std::string actor;
    std::string label;
    std::optional<std::string> project;

    static CurrentWork read(const platform::json::Obj& o);
    bool operator==(const CurrentWork&) const = default;
};

struct WorkingNowLine {
    std::string id;
    std::string actor;
    std::string chatID;
    std::string title;
    std::optional<std::string> note;

    // One line per project (or chat) and actor; paused chats are left out.
    static std::vector<WorkingNowLine> lines(const std::vector<CurrentWork>& active, const std::set<std::string>& paused);
    bool operator==(const WorkingNowLine&) const = default;
};

// The tabs of a timeline screen.
enum class ActivityKind { all, tasks, messages, projects, routines, failed };
const std::vector<ActivityKind>& allActivityKinds();
std::string_view id(ActivityKind kind);
std::string_view title(ActivityKind kind);
bool shows(ActivityKind kind, const WorkEvent& event);

struct WorkTimeline {
    std::vector<CurrentWork> active;
    std::vector<WorkEvent> events;
    bool more = false;
    bool whole = true;

    // The reply of "activity.timeline"; rows that can't be read are dropped.
    static WorkTimeline read(const platform::json::Obj& o);
    // A timeline pieced together from the run history: file edits, failed replies and the work going on.
    static WorkTimeline from(const std::vector<ActivityRun>& runs, const std::vector<BotFile>& files);

    std::vector<WorkEvent> eventsOf(ActivityKind kind, const ActivityFilter& filter, const ActorBot& bot) const;
    std::vector<WorkingNowLine> working(const ActivityFilter& filter, const std::set<std::string>& paused,
                                       const ActorBot& bot) const;
    // "3 events · 2 working".
    std::string countWords() const;

    bool operator==(const WorkTimeline&) const = default;
};

// The files each run wrote, by run id: a file goes to the latest-started run of its chat and machine that
// started no later than 5 s after it; oldest first.
std::map<std::string, std::vector<BotFile>> filesWritten(const std::vector<ActivityRun>& runs,
                                                         const std::vector<BotFile>& files);

namespace WorkActor {
// The first bot whose raw value, else whose display name, equals the actor text, ignoring case.
std::optional<BotID> bot(std::string_view actor, const std::vector<BotID>& among, const BotName& name);
// That bot's display name, else the text with its first character upper-cased.
std::string name(std::string_view actor, const std::vector<BotID>& among, const BotName& name);
}  // namespace WorkActor

// "activity.timeline" with {}; none when the hub doesn't offer the action.
asio::awaitable<platform::Result<std::optional<WorkTimeline>, HubFailure>> workTimeline(HubAPI& api);

}  // namespace velto::kit
