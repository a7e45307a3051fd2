#pragma once
// The one line that sums a project up: a bot's question, an ask in the inbox, who works on what, all
// done, what is blocked, what is next, or how many steps remain; with the bots at work, a status word,
// its tone and the share of steps done.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "VeltoKit/chat/ChatAtWork.h"
#include "VeltoKit/inbox/InboxRow.h"
#include "VeltoKit/projects/ShownChecklist.h"

namespace velto::kit {

enum class ProjectHeadTone { ask, work, ok, quiet };

struct ProjectHeadline {
    std::string line;
    std::vector<BotID> bots;  // shown as working, in the order of the given bots
    std::optional<std::string> status;
    ProjectHeadTone tone = ProjectHeadTone::quiet;
    std::optional<int64_t> percent;  // 0 to 100

    ProjectHeadline(const std::string& projectName, const ShownChecklist& checklist, const std::vector<ChatAtWork>& atWork,
                    const std::vector<BotID>& bots, const std::function<std::string(const BotID&)>& name,
                    int64_t asking, const std::vector<InboxRow>& asks, const std::optional<PlanCount>& count,
                    bool planProblem, const std::string& noSteps);
    bool operator==(const ProjectHeadline&) const = default;
};

}  // namespace velto::kit
