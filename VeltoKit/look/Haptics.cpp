/*
 * Works out how a moment should feel at a given strength and limits how often the same moment can
 * repeat. The strength comes from a saved id; feel() turns moment and level into a kind with
 * weight and intensity, and Haptics::play asks it before looking at the times it keeps for each
 * moment. The view helpers at the end take a separate route: they attach the moment and a trigger
 * text to a node's environment and never call play.
 */
#include "VeltoKit/look/Haptics.h"

#include <nlohmann/json.hpp>

#include "Platform/ui/ViewState.h"
#include "VeltoKit/devices/DeviceSettings.h"

namespace velto::kit {

// Compares with id(), so the saved spelling lives in one place and the match is exact: "full" is
// found, "Full" gives none. A new level has to join this list as well as the switches in id() and
// title().
std::optional<HapticLevel> HapticLevel::fromRaw(std::string_view raw) {
    for (auto v : {off, subtle, full})
        if (HapticLevel(v).id() == raw) return HapticLevel(v);
    return std::nullopt;
}

HapticLevel HapticLevel::fromSaved(const std::optional<std::string>& saved) {
    return saved ? fromRaw(*saved).value_or(subtle) : subtle;
}

HapticLevel HapticLevel::current(const platform::UserDefaults& defaults) {
    auto value = defaults.get(DeviceSettings::hapticsKey);
    // The type is checked before get<std::string>, which throws on JSON that isn't text; a number
    // saved under the key therefore counts as no choice.
    if (!value || !value->is_string()) return subtle;
    return fromSaved(value->get<std::string>());
}

std::string_view HapticLevel::id() const {
    switch (value_) {
        case off: return "off";
        case subtle: return "subtle";
        case full: return "full";
    }
    return "subtle";
}

std::string_view HapticLevel::title() const {
    switch (value_) {
        case off: return "Off";
        case subtle: return "Subtle";
        case full: return "Full";
    }
    return "Subtle";
}

std::string_view rawValue(Haptic moment) {
    // Indexed by the enumerator's position, so the words must stay in the order of Haptic. A
    // moment added there without a word here would read past the end.
    static constexpr std::string_view names[] = {"tap", "select", "success", "warning", "error", "toggle", "send", "arrive", "key"};
    return names[static_cast<int>(moment)];
}

std::optional<ui::SensoryFeedback> HapticFeel::sensory() const {
    using S = ui::SensoryFeedback;
    switch (kind) {
        case Kind::impact:
            switch (weight) {
                case HapticWeight::soft: return S::impact(S::Flexibility::soft, intensity);
                case HapticWeight::light: return S::impact(S::Weight::light, intensity);
                case HapticWeight::medium: return S::impact(S::Weight::medium, intensity);
            }
            return std::nullopt;
        case Kind::none: return std::nullopt;
        case Kind::selection: return S::of(S::Kind::selection);
        case Kind::success: return S::of(S::Kind::success);
        case Kind::warning: return S::of(S::Kind::warning);
        case Kind::error: return S::of(S::Kind::error);
    }
    return std::nullopt;
}

HapticFeel feel(Haptic moment, HapticLevel level) {
    using K = HapticFeel::Kind;
    using W = HapticWeight;
    // Settled first, so below this a false `full` can only mean subtle.
    if (level == HapticLevel::off) return HapticFeel::of(K::none);
    const bool full = level == HapticLevel::full;
    switch (moment) {
        case Haptic::tap: return full ? HapticFeel::impact(W::light, 0.8) : HapticFeel::impact(W::soft, 0.4);
        // This and the next three have no weight or intensity, so subtle and full give the same
        // feel.
        case Haptic::select: return HapticFeel::of(K::selection);
        case Haptic::success: return HapticFeel::of(K::success);
        case Haptic::warning: return HapticFeel::of(K::warning);
        case Haptic::error: return HapticFeel::of(K::error);
        case Haptic::toggle: return full ? HapticFeel::impact(W::medium, 0.7) : HapticFeel::impact(W::soft, 0.5);
        case Haptic::send: return full ? HapticFeel::impact(W::medium, 0.6) : HapticFeel::impact(W::soft, 0.6);
        case Haptic::arrive: return full ? HapticFeel::impact(W::soft, 0.7) : HapticFeel::impact(W::soft, 0.35);
        case Haptic::key: return full ? HapticFeel::impact(W::light, 0.5) : HapticFeel::impact(W::soft, 0.3);
    }
    return HapticFeel::of(K::none);
}

Haptics& Haptics::shared() {
    static Haptics haptics;
    return haptics;
}

void Haptics::play(Haptic moment, HapticLevel level, platform::Duration now) {
    HapticFeel f = feel(moment, level);
    if (f.kind == HapticFeel::Kind::none) return;
    auto last = lastPlayed_.find(moment);
    // With plays of one moment at 10.00, 10.05 and 10.07 s, the second is dropped without moving
    // the recorded time, so the third, 0.07 s after the first, goes through. Times are kept per
    // moment: a send right after a tap isn't held back.
    if (last != lastPlayed_.end() && (now - last->second).count() < holdBack) return;
    lastPlayed_[moment] = now;
    if (f.kind == HapticFeel::Kind::selection) performer_->performAlignment(now);
}

ui::Node haptic(ui::Node content, Haptic moment, std::string trigger) {
    ui::Node n = ui::Group(std::move(content));
    n.madeBy = "HapticModifier";
    // The std::any has to be cast back to exactly HapticTrigger by whoever reads the entry.
    n.environment.emplace_back("haptic", std::any(HapticTrigger{moment, std::move(trigger)}));
    return n;
}

Detent firstDetent(const std::vector<Detent>& detents) {
    for (Detent d : detents)
        if (d == Detent::medium) return d;
    return detents.empty() ? Detent::large : detents.front();
}

ui::Node hapticDetents(ui::Node content, std::vector<Detent> detents) {
    return ui::StatefulView("HapticDetents", [content = std::move(content), detents = std::move(detents)](ui::ViewState& state) {
        Detent selected = state.get<Detent>("detent").value_or(firstDetent(detents));
        // The trigger text follows the selection, so moving from medium to large changes it, and
        // that change is what `select` is tied to.
        ui::Node n = haptic(content, Haptic::select, selected == Detent::medium ? "medium" : "large");
        n.environment.emplace_back("detents", std::any(detents));
        n.environment.emplace_back("detent", std::any(selected));
        return n;
    });
}

}  // namespace velto::kit
