#pragma once
// Snapshot parts of the screens that show hub lists: inbox, tasks, projects, routines, machines, money,
// activity, files, add-ons, automatic approvals, automatic jobs and usage. Each sets the state from its
// reader, replaces the counts it writes, fills the open item or the rows, and gives the problem texts
// the screen shows. Main loop only; they read the readers (so a tracked build follows them) and never fail.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "VeltoKit/chat/ChatState.h"
#include "VeltoKit/hub/HubReader.h"
#include "VeltoKit/inbox/Inbox.h"
#include "VeltoKit/inbox/TaskItem.h"
#include "VeltoKit/screens/ScreenSnapshot.h"

U_NAMESPACE_BEGIN
class Calendar;
class Locale;
U_NAMESPACE_END

namespace velto::kit {
struct ActivityRun;
struct AutomaticJobs;
struct BotFile;
struct HermesCronList;
struct MoneyReply;
struct PlanUsage;
struct ProjectProgress;
struct RoutineList;
namespace status {
struct Status;
}
}  // namespace velto::kit

namespace velto::kit::ScreenParts {

// One line per row: its kind, " · ", and the title of its task, else of its chat, else its project.
std::vector<std::string> inbox(const HubReader<Inbox>& reader, const std::vector<TaskItem>& tasks,
                               const ChatState& chats, ScreenSnapshot& into);
// An open task (an error, "Task not found", when a read list lacks it), else the counts by column and
// the rows of the column shown or of every task.
std::vector<std::string> tasks(const HubReader<std::vector<TaskItem>>& reader, const std::optional<TaskShown>& shown,
                               const std::optional<std::string>& open, ScreenSnapshot& into);
// The state follows the status alone; the plans give an open project's step counts.
std::vector<std::string> projects(const HubReader<status::Status>& reader,
                                  const HubReader<std::vector<ProjectProgress>>& plans,
                                  const std::optional<std::string>& open, ScreenSnapshot& into);
// Routines first; the Hermes jobs decide the state only when there are no routines. A Hermes job's key
// is machine/profile/job id.
std::vector<std::string> routines(const HubReader<RoutineList>& reader, const HubReader<HermesCronList>& hermes,
                                  const std::optional<std::string>& open, const std::optional<std::string>& openHermes,
                                  ScreenSnapshot& into);
// An open machine that isn't listed falls back to the list.
std::vector<std::string> machines(const HubReader<status::Status>& reader, const std::optional<std::string>& open,
                                  ScreenSnapshot& into);
std::vector<std::string> money(const HubReader<MoneyReply>& reader, ScreenSnapshot& into);
// The details of failed runs follow the reader's texts.
std::vector<std::string> activity(const HubReader<std::vector<ActivityRun>>& reader, ScreenSnapshot& into);
std::vector<std::string> files(const HubReader<std::vector<BotFile>>& reader, ScreenSnapshot& into);
std::vector<std::string> addOns(const HubReader<status::Status>& reader, ScreenSnapshot& into);
// Folded day by day as of `now` under the calendar.
std::vector<std::string> autoAllow(const HubReader<status::Status>& reader, platform::Date now,
                                   const icu::Calendar& calendar, ScreenSnapshot& into);
std::vector<std::string> automaticJobs(const HubReader<AutomaticJobs>& reader, ScreenSnapshot& into);
std::vector<std::string> usage(const HubReader<PlanUsage>& reader, platform::Date now,
                               const std::function<std::string(const BotID&)>& name, const icu::Calendar& calendar,
                               const icu::Locale& locale, ScreenSnapshot& into);

}  // namespace velto::kit::ScreenParts
