#pragma once
// The projects page: what is happening now in each project from the chat state, the asks of one
// project, its sorts and filter, the category list and the category groups.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VeltoKit/plans/PlanCount.h"
#include "VeltoKit/status/Status.h"

namespace velto::kit {

struct Chat;
struct ChatState;
struct InboxRow;
struct ProjectNow;

// One project from the chat state alone, without inbox asks.
ProjectNow nowIn(const ChatState& state, const std::string& project);
// ProjectNow::all over the state's chats and chats at work.
std::map<std::string, ProjectNow> nowsIn(const ChatState& state, const std::vector<std::string>& ids,
                                         const std::vector<InboxRow>& asks);
// The project's questions and approvals, newest first (a missing time counts as the earliest); rows of
// the project's chats stay in whatever project they name.
std::vector<InboxRow> asksIn(const std::string& project, const std::vector<Chat>& chats, const std::vector<InboxRow>& rows);
std::vector<InboxRow> asksIn(const ChatState& state, const std::string& project, const std::vector<InboxRow>& rows);

enum class ProjectSort { recent, progress, name };
inline constexpr ProjectSort allProjectSorts[] = {ProjectSort::recent, ProjectSort::progress, ProjectSort::name};
std::string_view rawValue(ProjectSort sort);
// "Recent activity", "Progress", "Name".
std::string_view title(ProjectSort sort);
std::optional<ProjectSort> projectSortFromRaw(std::string_view raw);

struct ProjectFilter {
    enum class Moving { any, working, asking };
    static std::string_view rawValue(Moving m);
    static std::optional<Moving> movingFromRaw(std::string_view raw);

    std::optional<std::string> category;
    Moving moving = Moving::any;
    std::string query;

    // A query of blanks counts as on.
    bool isOn() const { return category || moving != Moving::any || !query.empty(); }
    bool shows(const status::ProjectInfo& project, const ProjectNow& now) const;
    bool operator==(const ProjectFilter&) const = default;
};

// The page's rows: filtered, then sorted (stable).
std::vector<status::ProjectInfo> arranged(const std::vector<status::ProjectInfo>& projects, ProjectSort sort,
                                          const ProjectFilter& filter, const std::map<std::string, ProjectNow>& nows,
                                          const std::map<std::string, PlanCount>& progress);
// The distinct non-empty categories in localized standard order.
std::vector<std::string> categories(const std::vector<status::ProjectInfo>& projects);

struct ProjectGroup {
    std::string category;
    std::vector<status::ProjectInfo> projects;
    bool operator==(const ProjectGroup&) const = default;
};
// Categories in text order (upper case first); in each, moving projects first, then the latest change.
std::vector<ProjectGroup> grouped(const std::vector<status::ProjectInfo>& projects,
                                  const std::map<std::string, ProjectNow>& nows);
std::vector<ProjectGroup> grouped(const std::vector<status::ProjectInfo>& projects, const ChatState& state);

}  // namespace velto::kit
