#pragma once
// The view toolkit's sensory feedback: what a view asks to be felt when a value changes. There is no
// haptic hardware here, so a view only carries it.

#include <compare>

namespace velto::ui {

struct SensoryFeedback {
    enum class Kind { impact, selection, success, warning, error };
    // An impact is given by a weight or by a flexibility, never both.
    enum class Weight { none, light, medium, heavy };
    enum class Flexibility { none, rigid, solid, soft };

    Kind kind = Kind::selection;
    Weight weight = Weight::none;
    Flexibility flexibility = Flexibility::none;
    double intensity = 1;

    static SensoryFeedback impact(Weight w, double intensity) { return {Kind::impact, w, Flexibility::none, intensity}; }
    static SensoryFeedback impact(Flexibility f, double intensity) { return {Kind::impact, Weight::none, f, intensity}; }
    static SensoryFeedback of(Kind k) { return {k, Weight::none, Flexibility::none, 1}; }
    bool operator==(const SensoryFeedback&) const = default;
};

}  // namespace velto::ui
