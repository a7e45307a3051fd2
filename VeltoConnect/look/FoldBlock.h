#pragma once
// A section that folds open and shut under a clickable row. The row's first click makes the
// user's choice, which from then on alone decides.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/Environment.h"
#include "Platform/ui/Node.h"
#include "Platform/ui/ViewState.h"
#include "VeltoConnect/connect/Tone.h"

namespace velto::connect {

// VELTO_TEST_OPEN_ALL=1 on the test desktop opens every fold. Read once per process.
bool openAllFolds();
bool openAllFoldsIn(const platform::Environment& env);

// Stands in for `openAllFolds()` inside a subtree, so that tests can set the switch without
// touching the process environment.
inline const ui::EnvKey<std::optional<bool>> openAllFoldsOverride{"openAllFolds", std::nullopt};

struct FoldBlock {
    static constexpr std::string_view viewName = "FoldBlock";

    std::string label;
    std::string summary;
    Tone summaryTone = Tone::faint;
    bool open = false;
    // The items of the open fold; made only while it is open.
    std::function<std::vector<ui::Node>()> content;

    bool isOpen(const ui::ViewState& state) const;
    ui::Node body(ui::ViewState& state) const;
};

}  // namespace velto::connect
