#pragma once
// The summary card of one project: name, look and description, step counts, what happens in it now, its
// routines, the files its bots touched in 30 days, its last change, its checks that are down and its
// newest runs and files. Built in one pass from records the caller has read.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "VeltoKit/chat/ProjectNow.h"
#include "VeltoKit/foundation/StatusWord.h"
#include "VeltoKit/projects/ProjectProfile.h"
#include "VeltoKit/plans/PlanCount.h"
#include "VeltoKit/routines/Routine.h"
#include "VeltoKit/status/Check.h"
#include "VeltoKit/status/Status.h"
#include "VeltoKit/worklog/ActivityRun.h"

namespace velto::kit {

struct ChatState;

struct ProjectNumber {
    std::string id;
    std::string title;
    std::string value;
    bool operator==(const ProjectNumber&) const = default;
};

// A run or a bot file of the recent list.
struct ProjectRecent {
    std::variant<ActivityRun, BotFile> value;

    // "run:<id>" or "file:<path>".
    std::string id() const;
    // A run's end, else its queue time; a file's time.
    platform::Date at() const;
    const std::string& chatID() const;
    bool operator==(const ProjectRecent&) const = default;
};

struct ProjectOverview {
    std::string project;
    std::string name;
    ProjectLook look;
    std::optional<std::string> description;
    std::optional<PlanCount> steps;
    int64_t chats = 0;
    int64_t workingNow = 0;
    int64_t askingNow = 0;
    int64_t routinesOn = 0;
    int64_t filesTouched = 0;
    std::optional<platform::Date> lastCommitAt;
    std::optional<std::string> lastCommit;
    std::vector<status::Check> checksDown;
    std::vector<ProjectRecent> recent;

    ProjectOverview(const std::string& project, const std::optional<status::ProjectInfo>& info,
                    const std::optional<ProjectProfile>& profile, const std::optional<PlanCount>& plan,
                    const ProjectNow& moving, const std::vector<Routine>& routines, const std::vector<ActivityRun>& runs,
                    const std::vector<BotFile>& files, const std::vector<status::Check>& checks, platform::Date now,
                    int64_t recentLimit);
    // The state's chats and chats at work, without inbox asks.
    ProjectOverview(const std::string& project, const std::optional<status::ProjectInfo>& info,
                    const std::optional<ProjectProfile>& profile, const std::optional<PlanCount>& plan,
                    const ChatState& chats, const std::vector<Routine>& routines, const std::vector<ActivityRun>& runs,
                    const std::vector<BotFile>& files, const std::vector<status::Check>& checks, platform::Date now,
                    int64_t recentLimit);

    StatusWord status() const {
        return askingNow > 0 ? StatusWord::needsYou : workingNow > 0 ? StatusWord::working : StatusWord::resting;
    }
    std::vector<ProjectNumber> numbers() const;
    bool operator==(const ProjectOverview&) const = default;
};

// The computers where the busy chats run: names once each, in text order.
struct ProjectComputers {
    static std::vector<std::string> working(const std::vector<Chat>& chats, const std::vector<std::string>& busy);
};

}  // namespace velto::kit
