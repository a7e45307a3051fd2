#pragma once
// A turn's steps grouped for showing: folds of ordinary steps split by headline steps, helper agents'
// steps moved under their helper, the turn's headline pills, and step links read into screens.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "VeltoKit/links/ScreenPages.h"
#include "VeltoKit/worklog/StepView.h"
#include "VeltoKit/worklog/WorkLog.h"

namespace velto::kit {

class ScreenLink;

struct StepRun {
    struct Fold {
        std::vector<ToolStep> steps;
        bool operator==(const Fold&) const = default;
    };
    struct Headline {
        ToolStep step;
        StepView view;
        bool operator==(const Headline&) const = default;
    };
    std::variant<Fold, Headline> value;

    std::string id() const;
    bool operator==(const StepRun&) const = default;
};

namespace Steps {

struct Nested {
    std::vector<WorkItem> items;
    std::map<std::string, std::vector<ToolStep>> children;
};

std::vector<StepRun> runs(const std::vector<ToolStep>& steps, const StepContext& context);
Nested nestHelpers(const std::vector<WorkItem>& items);
std::vector<StepView> headlinePills(const std::vector<WorkItem>& items, const StepContext& context);
std::string stepsWords(int64_t count);
std::optional<ScreenLink> link(const std::optional<std::string>& href, ScreenApp app);
std::optional<std::string> activityDetail(const ToolStep& step, const StepView& view);

}  // namespace Steps
}  // namespace velto::kit
