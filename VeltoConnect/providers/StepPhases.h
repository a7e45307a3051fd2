#pragma once
// The phase of each provider's set-up step, and the step that couldn't be started. Memory only: a new
// start of the application begins with none. Main loop only.

#include <map>
#include <optional>
#include <string>

#include "Platform/dispatch/Model.h"
#include "VeltoConnect/providers/SetupStep.h"

namespace velto::connect {

class StepPhases : public platform::Model {
public:
    const std::map<std::string, StepPhase>& phases() const { return phases_; }
    std::optional<StepPhase> phase(const std::string& bot) const;
    bool is(const std::string& bot, StepPhase::Kind kind) const;
    void set(const std::string& bot, StepPhase phase);
    void remove(const std::string& bot);

    const std::optional<SetupStep>& failedStep() const { return failedStep_; }
    // The provider whose step that was.
    const std::string& failedBot() const { return failedBot_; }
    void setFailedStep(std::optional<SetupStep> step, std::string bot = {}) {
        if (!step) bot.clear();
        assign(failedBot_, std::move(bot));
        assign(failedStep_, std::move(step));
    }

private:
    std::map<std::string, StepPhase> phases_;
    std::optional<SetupStep> failedStep_;
    std::string failedBot_;
};

}  // namespace velto::connect
