/*
 * Fills in the bots at work, percent, status and tone, then picks the line from a ladder of cases
 * and returns at the first that fits. The ladder runs from questions, inbox asks and working bots
 * down to finished, blocked, next and remaining steps. The early returns start once the other
 * fields are set, so a new field has to be filled above them. Status and line use separate tests
 * and need not come from the same case.
 */
#include "VeltoKit/projects/ProjectHeadline.h"

#include <algorithm>

#include "Platform/foundation/Percent.h"
#include "Platform/foundation/TextSearch.h"
#include "VeltoKit/chat/ChatTitle.h"
#include "VeltoKit/foundation/CountSum.h"

namespace velto::kit {

ProjectHeadline::ProjectHeadline(const std::string& projectName, const ShownChecklist& checklist,
                                 const std::vector<ChatAtWork>& atWork, const std::vector<BotID>& candidates,
                                 const std::function<std::string(const BotID&)>& name, int64_t asking,
                                 const std::vector<InboxRow>& asks, const std::optional<PlanCount>& count,
                                 bool planProblem, const std::string& noSteps) {
    std::vector<const ChatAtWork*> workingChats;
    for (const auto& w : atWork)
        if (!w.question) workingChats.push_back(&w);
    // The order of candidates is kept, and several working chats of one bot don't repeat it. A bot
    // whose chats all wait on a question is left out.
    for (const auto& bot : candidates)
        if (std::any_of(workingChats.begin(), workingChats.end(), [&](const ChatAtWork* w) { return w->chat.bot == bot; }))
            bots.push_back(bot);
    // An empty plan is not done, while a count past its total is: 0 of 0 gives false, 6 of 5 gives
    // true.
    const bool allDone = count && count->total > 0 && count->done >= count->total;
    if (count && count->total > 0) percent = platform::percentDone(count->done, count->total, platform::PercentRounding::nearest);

    // Asking outranks the rest, and the done word waits until no listed bot works: 3 of 3 steps
    // with one bot busy gives "Working". If no branch fits, status stays none and the tone quiet.
    if (asking > 0) status = "Asking", tone = ProjectHeadTone::ask;
    else if (allDone && bots.empty()) status = std::string(PlanState::done().word()), tone = ProjectHeadTone::ok;
    else if (!bots.empty()) status = "Working", tone = ProjectHeadTone::work;

    auto firstQuestion = std::find_if(atWork.begin(), atWork.end(), [](const ChatAtWork& w) { return w.question.has_value(); });
    if (firstQuestion != atWork.end()) {
        // A question can be present with empty text, so the bot's name then makes the sentence.
        line = firstQuestion->question->empty() ? name(firstQuestion->chat.bot) + " has a question" : *firstQuestion->question;
        return;
    }
    if (!asks.empty()) {
        std::string text = asks.front().plain;
        const std::string prefix = projectName + ": ";
        // In a project named Site, "Site: Deploy now?" becomes "Deploy now?". If nothing is left,
        // the row's why is shown instead.
        if (text.starts_with(prefix)) text.erase(0, prefix.size());
        line = text.empty() ? asks.front().why : text;
        return;
    }
    if (bots.size() >= 2) {
        std::vector<std::string> names;
        for (const auto& b : bots) names.push_back(name(b));
        line = platform::listWords(names) + " are working";
        return;
    }
    if (bots.size() == 1) {
        const std::string n = name(bots.front());
        auto live = [](const ShownLine& l) {
            return l.item.liveLine && std::any_of(l.atWork.begin(), l.atWork.end(), [](const ChatOnStep& c) { return !c.asking; });
        };
        for (const auto* lines : {&checklist.working, &checklist.todo}) {
            auto it = std::find_if(lines->begin(), lines->end(), live);
            if (it != lines->end()) {
                line = n + ": " + *it->item.liveLine;
                return;
            }
        }
        const std::string title = workingChats.empty() ? std::string() : ChatTitle::short_(workingChats.front()->chat.title);
        line = title.empty() ? n + " is working" : n + " is working on " + title;
        return;
    }
    if (allDone) {
        line = "Every step is done";
        return;
    }
    for (const auto* lines : {&checklist.working, &checklist.todo}) {
        auto it = std::find_if(lines->begin(), lines->end(), [](const ShownLine& l) { return l.item.blocked.has_value(); });
        if (it != lines->end()) {
            line = "Blocked: " + it->item.blocked->reason;
            return;
        }
    }
    auto isStep = [](const ShownLine& l) { return l.item.kind.kind() == PlanKind::Case::step; };
    const ShownLine* next = nullptr;
    for (const auto* lines : {&checklist.todo, &checklist.working}) {
        auto it = std::find_if(lines->begin(), lines->end(), isStep);
        if (it != lines->end()) {
            next = &*it;
            break;
        }
    }
    if (next) {
        line = "Next: " + next->item.title;
        return;
    }
    if (!count) {
        line = planProblem ? "" : "Reading the plan\u2026";
        return;
    }
    if (count->total < 1) {
        line = noSteps;
        return;
    }
    CountSum steps;
    steps.add(count->total);
    steps.take(count->done);
    // At least 1 here, because finished plans and totals below 1 have already returned: 4 of 5
    // gives "1 step to go".
    const int64_t left = steps.value();
    line = std::to_string(left) + (left == 1 ? " step" : " steps") + " to go";
}

}  // namespace velto::kit
