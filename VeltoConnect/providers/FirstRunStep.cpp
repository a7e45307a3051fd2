/*
 * Holds the order of the first run's screens and turns each one into its name and back.
 */
#include "VeltoConnect/providers/FirstRunStep.h"

namespace velto::connect {

std::vector<FirstRunStep> firstRunSteps(bool hubHere) {
    if (hubHere) return {FirstRunStep::scan, FirstRunStep::pair, FirstRunStep::away, FirstRunStep::launch};
    return {FirstRunStep::scan, FirstRunStep::pair, FirstRunStep::launch};
}

std::string_view name(FirstRunStep step) {
    switch (step) {
        case FirstRunStep::scan: return "scan";
        case FirstRunStep::pair: return "pair";
        case FirstRunStep::away: return "away";
        case FirstRunStep::launch: return "launch";
    }
    return "scan";
}

std::optional<FirstRunStep> firstRunStep(std::string_view text) {
    // Searches the longer list, the one with `away`, so that all four names are recognised
    // wherever the hub runs; other text gives none.
    for (auto step : firstRunSteps(true))
        if (name(step) == text) return step;
    return std::nullopt;
}

}  // namespace velto::connect
