/*
 * Turns work events and the work going on now into the short words a timeline shows. An event's
 * symbol and words follow from its kind, and its note reuses the context that `words` returns.
 * Current work is grouped by project or chat, then by actor, so each pairing of group and actor
 * gives one line. `working` narrows the work to one bot before that grouping, while `countWords`
 * counts the grouped lines rather than the single pieces of work.
 */
#include <map>

#include "VeltoKit/foundation/ProjectName.h"
#include "VeltoKit/foundation/UpperFirst.h"
#include "VeltoKit/worklog/WorkTimeline.h"

namespace velto::kit {

namespace {

const std::string dot = " \u00B7 ";

// An empty list gives no value rather than an empty string, so callers need not test for blank
// words.
std::optional<std::string> joinParts(const std::vector<std::string>& parts) {
    if (parts.empty()) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += dot;
        out += parts[i];
    }
    return out;
}

std::string orChat(const std::string& label) { return label.empty() ? "a chat" : label; }

}  // namespace

// The return after the switch is reached only by a value outside the listed kinds, which then
// reads as a message.
std::string_view symbol(WorkEvent::Kind kind) {
    using K = WorkEvent::Kind;
    switch (kind) {
        case K::message: return "bubble.left.and.bubble.right";
        case K::taskCreated: return "plus.circle";
        case K::taskDone: return "checkmark.circle";
        case K::filesEdited: return "doc.badge.ellipsis";
        case K::routineDone: return "repeat";
        case K::routineFailed:
        case K::runFailed: return "exclamationmark.triangle";
    }
    return "bubble.left.and.bubble.right";
}

std::string_view words(WorkEvent::Kind kind) {
    using K = WorkEvent::Kind;
    switch (kind) {
        case K::message: return "A bot message";
        case K::taskCreated: return "A task made";
        case K::taskDone: return "A task done";
        case K::filesEdited: return "Files edited";
        case K::routineDone: return "A routine ran";
        case K::routineFailed: return "A routine failed";
        case K::runFailed: return "A reply didn\u2019t finish";
    }
    return "A bot message";
}

// Gives verb, subject and context. Without an actor, the task and routine endings switch to a
// phrase that stands alone: "completed" becomes "Task completed:".
WorkWords WorkEvent::words(const ActorName& name) const {
    using K = WorkEvent::Kind;
    const std::optional<std::string> p = project ? std::optional<std::string>(projectName(*project)) : std::nullopt;
    switch (kind) {
        case K::message: {
            std::string subject = recipient ? name(*recipient) : label.empty() ? "a group chat" : label;
            return {"messaged", std::move(subject), p};
        }
        case K::taskCreated: return {"created the task", label, p};
        case K::taskDone: return {actor ? "completed" : "Task completed:", label, p};
        case K::filesEdited:
            // The project is the subject here, so the label serves as context only when it adds
            // something: project words "Site" with the label "Site" give none.
            if (p) return {"edited", *p, label.empty() || label == *p ? std::nullopt : std::optional<std::string>(label)};
            return {"edited files in", orChat(label), std::nullopt};
        case K::routineDone: return {actor ? "ran" : "Routine finished:", label, p};
        case K::routineFailed: return {actor ? "couldn\u2019t run" : "Routine failed:", label, p};
        case K::runFailed: return {"couldn\u2019t finish a reply in", orChat(label), p};
    }
    return {"", label, p};
}

// A detail takes the place of the context, so the two never appear together, and a count below 2
// is left out. Count 3, no detail and the context "Site" give "3 runs · Site".
std::optional<std::string> WorkEvent::note(const ActorName& name) const {
    std::vector<std::string> parts;
    if (count && *count >= 2) parts.push_back(std::to_string(*count) + " runs");
    if (detail && !detail->empty())
        parts.push_back(*detail);
    else if (auto context = words(name).context)
        parts.push_back(std::move(*context));
    return joinParts(parts);
}

// Without a run there are no words, even when files is above zero. A run with neither duration
// words nor files gives no value either.
std::optional<std::string> WorkEvent::runWords(const ActivityRun* run, int64_t files, platform::Date now) {
    if (!run) return std::nullopt;
    std::vector<std::string> parts;
    if (auto d = run->durationWords(now)) parts.push_back(std::move(*d));
    if (files == 1)
        parts.push_back("1 file");
    else if (files > 1)
        parts.push_back(std::to_string(files) + " files");
    return joinParts(parts);
}

std::string WorkActor::name(std::string_view actor, const std::vector<BotID>& among, const BotName& name) {
    if (auto b = bot(actor, among, name)) return name(*b);
    return upperFirst(actor);
}

// Groups keep the order in which their first unpaused work appears, and so do the actors within a
// group.
std::vector<WorkingNowLine> WorkingNowLine::lines(const std::vector<CurrentWork>& active, const std::set<std::string>& paused) {
    // The pointers lead into `active`, which outlives these groups, so no work is copied.
    struct Actor {
        std::string name;
        std::vector<const CurrentWork*> work;
    };
    struct Group {
        std::string key, title;
        std::vector<Actor> actors;
    };
    std::vector<Group> groups;
    for (const auto& w : active) {
        if (paused.count(w.chatID)) continue;
        // The prefix keeps a project and a chat with the same text apart.
        const std::string key = w.project ? "project:" + *w.project : "chat:" + w.chatID;
        auto g = std::find_if(groups.begin(), groups.end(), [&](const Group& x) { return x.key == key; });
        if (g == groups.end()) {
            groups.push_back(Group{key, w.project ? projectName(*w.project) : w.label, {}});
            // push_back may move the storage, so the iterator is taken afresh.
            g = std::prev(groups.end());
        }
        auto a = std::find_if(g->actors.begin(), g->actors.end(), [&](const Actor& x) { return x.name == w.actor; });
        if (a == g->actors.end()) {
            g->actors.push_back(Actor{w.actor, {}});
            a = std::prev(g->actors.end());
        }
        // Several works in one chat count once, so the size of `work` is a number of distinct
        // chats.
        if (std::none_of(a->work.begin(), a->work.end(), [&](const CurrentWork* x) { return x->chatID == w.chatID; }))
            a->work.push_back(&w);
    }
    std::vector<WorkingNowLine> out;
    for (const auto& g : groups)
        for (const auto& a : g.actors) {
            // An actor is added together with its first work, so front() is there to read.
            const CurrentWork& first = *a.work.front();
            std::vector<std::string> parts;
            if (!first.label.empty() && first.label != g.title) parts.push_back(first.label);
            // The line already stands for the first chat, so n - 1 remain: two chats give "+1 more
            // chat", three give "+2 more chats".
            if (const std::size_t n = a.work.size(); n > 1)
                parts.push_back("+" + std::to_string(n - 1) + " more " + (n == 2 ? "chat" : "chats"));
            out.push_back(WorkingNowLine{first.id, a.name, first.chatID, g.title.empty() ? "a chat" : g.title, joinParts(parts)});
        }
    return out;
}

std::vector<WorkingNowLine> WorkTimeline::working(const ActivityFilter& filter, const std::set<std::string>& paused,
                                                  const ActorBot& bot) const {
    // Only a bot filter narrows the work. Below, work whose actor maps to no bot is dropped.
    if (filter.kind() != ActivityFilter::Case::bot) return WorkingNowLine::lines(active, paused);
    std::vector<CurrentWork> mine;
    for (const auto& w : active)
        if (auto b = bot(w.actor); b && *b == *filter.botID()) mine.push_back(w);
    return WorkingNowLine::lines(mine, paused);
}

std::string WorkTimeline::countWords() const {
    std::string out = events.size() == 1 ? "1 event" : std::to_string(events.size()) + " events";
    // The empty set means paused chats are counted too. One actor in two chats of one project adds
    // 1, not 2.
    if (const std::size_t n = WorkingNowLine::lines(active, {}).size(); n > 0) out += dot + std::to_string(n) + " working";
    return out;
}

}  // namespace velto::kit
