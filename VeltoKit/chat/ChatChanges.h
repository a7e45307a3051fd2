#pragma once
// The files a chat's bot replies changed and the bot's latest plan, read out of the replies' work logs,
// and the steps of a project plan being worked on in a chat.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "VeltoKit/foundation/AcpUpdateParts.h"
#include "VeltoKit/worklog/WorkStatus.h"

namespace velto::kit {

struct Message;
struct WorkLog;
struct ProjectPlan;
struct PlanItem;

enum class CheckState { done, now, todo };
// "complete" is done, "in_progress" is now, any other status text is todo.
CheckState state(const AcpPlanEntry& entry);

struct FileChange {
    std::string path;
    std::vector<DiffLine> lines;

    std::string name() const;
    int64_t added() const;
    int64_t removed() const;
    bool operator==(const FileChange&) const = default;
};

struct ReplyChanges {
    std::string messageId;
    platform::Date at;
    std::vector<FileChange> files;  // in the order the files were first touched
    bool operator==(const ReplyChanges&) const = default;
};

// The log is read before the next call, so a cache may answer with a reference it keeps.
using WorkLogOf = std::function<const WorkLog&(const Message&)>;

// The bot replies that changed files, newest first.
std::vector<ReplyChanges> chatChanges(const std::vector<Message>& thread, const WorkLogOf& workLog);
// One reply's changes from a log already at hand.
std::optional<ReplyChanges> replyChanges(const Message& message, const WorkLog& log);
// The entries of the newest reply's last plan that has entries.
std::optional<std::vector<AcpPlanEntry>> latestPlan(const std::vector<Message>& thread, const WorkLogOf& workLog);

// The plan's steps, not dropped, worked on in the chat, by position then title.
std::vector<PlanItem> steps(const ProjectPlan& plan, std::string_view on);

}  // namespace velto::kit
