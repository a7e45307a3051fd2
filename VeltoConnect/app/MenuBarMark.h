#pragma once
// What the menu-bar label shows: a symbol for the panel's health and the fullest usage window's percent.
// Both follow the time as well as the folder, so they are worked out on every apply; only a different
// value is announced. Main loop only.

#include <optional>
#include <string>

#include "Platform/dispatch/Model.h"
#include "VeltoConnect/panel/Panel.h"

namespace velto::connect {

enum class Mark { filled, outline, warning };

// Only a computer that is online gets the filled symbol; one still connecting or not yet checked the
// outline; anything that needs the user the warning.
Mark markOf(Health health);

class MenuBarMark : public platform::Model {
public:
    Mark mark() const { return mark_; }
    const std::optional<std::string>& percent() const { return percent_; }
    // Beside a warning that has no percent to show, the health's word ("Needs attention", "Not set up").
    const std::optional<std::string>& words() const { return words_; }

    void update(Health health, std::optional<std::string> percent);

private:
    Mark mark_ = Mark::outline;
    std::optional<std::string> percent_;
    std::optional<std::string> words_;
};

}  // namespace velto::connect
