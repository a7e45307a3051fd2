#pragma once
// Short haptic feedback at a handful of moments, at the strength the person chose (off, subtle, full,
// saved under "device.haptics"). Only the selection feel reaches the performer; every other feel is
// worked out and held back the same way but produces nothing here.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/defaults/UserDefaults.h"
#include "Platform/ui/HapticPerformer.h"
#include "Platform/ui/Node.h"
#include "Platform/ui/SensoryFeedback.h"

namespace velto::kit {

class HapticLevel {
public:
    enum Value { off, subtle, full };
    constexpr HapticLevel(Value v) : value_(v) {}

    static std::optional<HapticLevel> fromRaw(std::string_view raw);
    // A saved id; none or anything else is subtle.
    static HapticLevel fromSaved(const std::optional<std::string>& saved);
    // The level saved under "device.haptics".
    static HapticLevel current(const platform::UserDefaults& defaults);
    std::string_view id() const;
    std::string_view title() const;

    constexpr Value value() const { return value_; }
    bool operator==(const HapticLevel&) const = default;

private:
    Value value_;
};

enum class Haptic { tap, select, success, warning, error, toggle, send, arrive, key };
std::string_view rawValue(Haptic moment);

enum class HapticWeight { soft, light, medium };

struct HapticFeel {
    enum class Kind { impact, none, selection, success, warning, error };
    Kind kind = Kind::none;
    // Impacts only.
    HapticWeight weight = HapticWeight::soft;
    double intensity = 0;

    static HapticFeel impact(HapticWeight w, double intensity) { return {Kind::impact, w, intensity}; }
    static HapticFeel of(Kind k) { return {k, HapticWeight::soft, 0}; }
    // The view toolkit's feedback for this feel: a soft impact by flexibility, a light or medium one by
    // weight, each with its intensity; none for `none`.
    std::optional<ui::SensoryFeedback> sensory() const;
    bool operator==(const HapticFeel& o) const {
        return kind == o.kind && (kind != Kind::impact || (weight == o.weight && intensity == o.intensity));
    }
};

// The feel of a moment at a level; nothing at all when off.
HapticFeel feel(Haptic moment, HapticLevel level);

class Haptics {
public:
    // Repeats of one moment closer together than this are held back.
    static constexpr double holdBack = 0.06;

    explicit Haptics(ui::HapticPerformer& performer = ui::HapticPerformer::standard()) : performer_(&performer) {}
    // The process's one player. Main thread.
    static Haptics& shared();

    // `now` is the clock's uptime, which never goes back. Nothing is played or recorded for an off
    // level; a held-back play leaves the recorded time as it was.
    void play(Haptic moment, HapticLevel level, platform::Duration now);

private:
    ui::HapticPerformer* performer_;
    std::map<Haptic, platform::Duration> lastPlayed_;
};

// A moment felt when a trigger value changes (and the condition on old and new holds). Nothing here
// gives feedback and nothing drawn changes: the node keeps the values for the platform.
struct HapticTrigger {
    Haptic moment;
    std::string trigger;
};
ui::Node haptic(ui::Node content, Haptic moment, std::string trigger);

// A sheet's detents with a selection kept in the view's state, felt as `select` when it changes.
enum class Detent { medium, large };
ui::Node hapticDetents(ui::Node content, std::vector<Detent> detents);
// The detent chosen at first: medium when offered, else the first, else large.
Detent firstDetent(const std::vector<Detent>& detents);

}  // namespace velto::kit
