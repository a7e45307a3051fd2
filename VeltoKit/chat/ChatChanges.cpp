/*
 * Derives what a chat's replies did from their work logs, keeping nothing between calls. The
 * thread functions expect the oldest message first, walk from the end, pass over messages that
 * aren't the bot's and ask the given callback for each log; replyChanges folds one log's tool
 * steps into one entry per file. The steps of a project plan are separate: they are filtered from
 * the plan itself and need no log.
 */
#include "VeltoKit/chat/ChatChanges.h"

#include <algorithm>

#include "Platform/foundation/PathName.h"
#include "VeltoKit/foundation/Message.h"
#include "VeltoKit/plans/ProjectPlan.h"
#include "VeltoKit/worklog/WorkLog.h"

namespace velto::kit {

CheckState state(const AcpPlanEntry& entry) {
    if (entry.status == "complete") return CheckState::done;
    if (entry.status == "in_progress") return CheckState::now;
    return CheckState::todo;
}

std::string FileChange::name() const { return platform::lastPathComponent(path); }

// Counts over every diff merged into this entry, so a line that one step adds and a later step
// removes counts once here and once in removed(). A file listed without a diff gives 0.
int64_t FileChange::added() const {
    return std::count_if(lines.begin(), lines.end(), [](const DiffLine& l) { return l.change == DiffLine::Change::added; });
}

int64_t FileChange::removed() const {
    return std::count_if(lines.begin(), lines.end(), [](const DiffLine& l) { return l.change == DiffLine::Change::removed; });
}

std::optional<ReplyChanges> replyChanges(const Message& message, const WorkLog& log) {
    std::vector<FileChange> files;
    auto add = [&](const std::string& path, std::vector<DiffLine> lines) {
        // Paths are matched as exact text. Steps on a.cpp, b.cpp and a.cpp again give two entries,
        // a.cpp first, holding the lines of both its diffs.
        auto it = std::find_if(files.begin(), files.end(), [&](const FileChange& f) { return f.path == path; });
        if (it == files.end()) {
            files.push_back(FileChange{path, std::move(lines)});
        } else {
            it->lines.insert(it->lines.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
        }
    };
    for (const WorkItem& item : log.items) {
        const auto* tools = item.as<WorkItem::Tools>();
        if (!tools) continue;
        for (const ToolStep& step : tools->steps) {
            // A failed step is passed over even when it carries diffs.
            if (step.failed) continue;
            bool added = false;
            for (const AcpToolContent& c : step.contents) {
                const auto* d = std::get_if<AcpToolContent::Diff>(&c.value);
                if (!d || d->path.empty()) continue;
                add(d->path, diffLines(d->oldText, d->newText));
                added = true;
            }
            // An edit step that brought no usable diff still lists its file, with no lines. The
            // flag is per step, so a diff in one step doesn't hide the bare path of another.
            if (!added && step.icon == "edit" && step.path) add(*step.path, {});
        }
    }
    if (files.empty()) return std::nullopt;
    return ReplyChanges{message.id, message.createdAt, std::move(files)};
}

std::vector<ReplyChanges> chatChanges(const std::vector<Message>& thread, const WorkLogOf& workLog) {
    std::vector<ReplyChanges> out;
    for (auto it = thread.rbegin(); it != thread.rend(); ++it) {
        if (it->role != Message::Role::bot) continue;
        if (auto c = replyChanges(*it, workLog(*it))) out.push_back(std::move(*c));
    }
    return out;
}

std::optional<std::vector<AcpPlanEntry>> latestPlan(const std::vector<Message>& thread, const WorkLogOf& workLog) {
    for (auto it = thread.rbegin(); it != thread.rend(); ++it) {
        if (it->role != Message::Role::bot) continue;
        // The reference may last only until the callback is called again, so this log is searched
        // to its end first. A log without a filled plan sends the search on to an older reply.
        const WorkLog& log = workLog(*it);
        for (auto item = log.items.rbegin(); item != log.items.rend(); ++item) {
            const auto* plan = item->as<WorkItem::Plan>();
            if (plan && !plan->entries.empty()) return plan->entries;
        }
    }
    return std::nullopt;
}

std::vector<PlanItem> steps(const ProjectPlan& plan, std::string_view on) {
    std::vector<PlanItem> out;
    for (const PlanItem& item : plan.items) {
        if (item.kind.kind() != PlanKind::Case::step || item.state.kind() == PlanState::Case::dropped) continue;
        if (std::find(item.chats.begin(), item.chats.end(), on) == item.chats.end()) continue;
        out.push_back(item);
    }
    // Steps equal in both position and title keep the plan's own order, because the sort is
    // stable.
    std::stable_sort(out.begin(), out.end(), [](const PlanItem& a, const PlanItem& b) {
        if (a.position != b.position) return a.position < b.position;
        return a.title < b.title;
    });
    return out;
}

}  // namespace velto::kit
