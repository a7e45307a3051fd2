#pragma once
// One tool step as a short line: its kind, icon word, running and finished words, subject, chips, link,
// note, lock words and the marks that make it a headline with a pill; and a cache that reuses a line
// while its step is unchanged.

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "VeltoKit/foundation/VeltoCard.h"
#include "VeltoKit/worklog/StepRecords.h"
#include "VeltoKit/worklog/ToolStep.h"

namespace velto::kit {

struct StepView {
    std::string id;
    StepKind kind = StepKind::tool;
    std::string icon;
    std::string live;
    std::string done;
    std::optional<std::string> subject;
    std::optional<std::string> tail;
    std::vector<VeltoCard::Chip> chips;
    std::optional<std::string> href;
    std::optional<std::string> note;
    std::string lockWords;
    bool headline = false;
    std::optional<std::string> pill;
    std::optional<std::vector<Attempt>> attempts;
    std::optional<VeltoCard> card;
    std::optional<std::string> approvalId;
    bool failed = false;
    bool running = false;
    std::optional<std::string> parent;

    const std::string& words() const { return running ? live : done; }
    std::string line() const;
    std::string pillWords() const;

    bool operator==(const StepView&) const = default;
};

class StepViewCache {
public:
    // The held line while the step equals the one it was built from; the context plays no part.
    const StepView& view(const ToolStep& step, const StepContext& context);

private:
    struct Held {
        ToolStep step;
        StepView view;
    };
    std::unordered_map<std::string, Held> held_;
};

namespace Steps {

StepKind kindOf(const ToolStep& step);
StepView baseView(const ToolStep& step, StepKind kind);
StepView view(const ToolStep& step, const StepContext& context);

}  // namespace Steps

}  // namespace velto::kit
