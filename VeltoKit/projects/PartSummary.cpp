/*
 * Counts, for each part of a plan, the chats at work on it and its items, in the plan's own order
 * of parts.
 */
#include "VeltoKit/projects/PartSummary.h"

#include "VeltoKit/chat/ChatState.h"

namespace velto::kit {

StatusWord PartSummary::status() const {
    // One chat that asks outranks those that work: asking 1 and working 3 give needsYou.
    if (asking > 0) return StatusWord::needsYou;
    if (working <= 0) return StatusWord::resting;
    return StatusWord::working;
}

std::vector<PartSummary> partSummaries(const ProjectPlan& plan, const ChatState& chats) {
    std::vector<ChatAtWork> atWork;
    for (auto& w : chats.chatsAtWork())
        if (w.chat.project == plan.project) atWork.push_back(std::move(w));
    std::vector<PartSummary> out;
    out.reserve(plan.parts.size());
    for (const auto& part : plan.parts) {
        PartSummary s{part, {}, 0, 0};
        // A chat with a question counts as asking and not as working too.
        for (const auto& w : atWork) {
            if (w.chat.part != part.id) continue;
            (w.question ? s.asking : s.working) += 1;
        }
        std::vector<PlanItem> items;
        for (const auto& i : plan.items)
            if (i.part == part.id) items.push_back(i);
        s.count = PlanCount::of(items);
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace velto::kit
