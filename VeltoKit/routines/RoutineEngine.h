#pragma once
// What the routines screens need of the client's chat engine: the bots it knows, whose controls give a
// routine's model and effort choices, and its one problem line, where failed changes are told.

#include <optional>
#include <string>
#include <vector>

#include "VeltoKit/foundation/Bot.h"

namespace velto::kit {

class RoutineEngine {
public:
    virtual ~RoutineEngine() = default;
    // Main loop only.
    virtual const std::vector<Bot>& bots() const = 0;
    virtual void setProblem(std::optional<std::string> problem) = 0;
};

}  // namespace velto::kit
