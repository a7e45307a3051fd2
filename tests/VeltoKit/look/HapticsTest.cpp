/*
 * Checks which haptic a moment gives at a level, and when it is held back. A Haptic and a
 * HapticLevel go through feel() to a HapticFeel, which sensory() turns into the UI's own feedback;
 * Haptics::play adds the time rule and passes requests to a performer. The tests hand in the times
 * themselves, so nothing waits. The rest covers reading the saved level and the view modifiers
 * that carry a moment and its trigger.
 */
#include "VeltoKit/look/Haptics.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/defaults/MemoryDefaults.h"
#include "Platform/ui/Query.h"
#include "Platform/ui/Scene.h"
#include "VeltoKit/devices/DeviceSettings.h"

namespace velto::kit {
namespace {

using platform::Duration;
using K = HapticFeel::Kind;

// The performer is declared before haptics because haptics is built with it, and members are built
// in the order they are declared.
struct HapticsRig : ::testing::Test {
    ui::RecordingHapticPerformer performer;
    Haptics haptics{performer};
    std::vector<double> felt() const {
        std::vector<double> out;
        for (auto d : performer.requests()) out.push_back(d.count());
        return out;
    }
};

TEST_F(HapticsRig, RepeatsWithinSixHundredthsOfASecondAreHeldBack) {
    haptics.play(Haptic::select, HapticLevel::subtle, Duration(100));
    haptics.play(Haptic::select, HapticLevel::subtle, Duration(100.05));
    // 0.07 s after the play at 100, so it goes through; had the held-back one at 100.05 moved the
    // time, this would be 0.02 s and be dropped. Another level doesn't reset the wait either.
    haptics.play(Haptic::select, HapticLevel::full, Duration(100.07));
    // A held-back play leaves the time as it was; a clock that went back is held back too.
    haptics.play(Haptic::select, HapticLevel::full, Duration(100.02));
    haptics.play(Haptic::select, HapticLevel::full, Duration(100.2));
    EXPECT_EQ(felt(), (std::vector<double>{100, 100.07, 100.2}));
}

TEST_F(HapticsRig, MomentsAreHeldBackApartAndOffRecordsNothing) {
    haptics.play(Haptic::select, HapticLevel::off, Duration(5));
    // Just 0.01 s after the play at off, yet it is felt, so off must not have stored its time.
    haptics.play(Haptic::select, HapticLevel::subtle, Duration(5.01));
    haptics.play(Haptic::tap, HapticLevel::full, Duration(6));
    haptics.play(Haptic::key, HapticLevel::full, Duration(6.01));
    // Only 0.01 s after the key but 1.01 s after the last select: the wait is kept for each moment
    // by itself.
    haptics.play(Haptic::select, HapticLevel::full, Duration(6.02));
    // Only the selection reaches the performer; a warning is recorded but performs nothing.
    haptics.play(Haptic::warning, HapticLevel::full, Duration(7));
    EXPECT_EQ(felt(), (std::vector<double>{5.01, 6.02}));
}

TEST(HapticFeel, SensoryFeedbackOfEachFeel) {
    using S = ui::SensoryFeedback;
    struct Case {
        HapticFeel feel;
        std::optional<S> sensory;
    };
    // A soft impact maps to a flexibility while light and medium map to a weight, and the strength
    // passes through unchanged. The none feel gives no feedback value at all.
    const Case cases[] = {
        {HapticFeel::impact(HapticWeight::soft, 0.35), S::impact(S::Flexibility::soft, 0.35)},
        {HapticFeel::impact(HapticWeight::light, 0.8), S::impact(S::Weight::light, 0.8)},
        {HapticFeel::impact(HapticWeight::medium, 0.6), S::impact(S::Weight::medium, 0.6)},
        {HapticFeel::of(K::none), std::nullopt},
        {HapticFeel::of(K::selection), S::of(S::Kind::selection)},
        {HapticFeel::of(K::success), S::of(S::Kind::success)},
        {HapticFeel::of(K::warning), S::of(S::Kind::warning)},
        {HapticFeel::of(K::error), S::of(S::Kind::error)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.feel.sensory(), c.sensory) << static_cast<int>(c.feel.kind);
    // Through the table: a key press at full is a light impact of half strength.
    EXPECT_EQ(feel(Haptic::key, HapticLevel::full).sensory(), S::impact(S::Weight::light, 0.5));
}

// The process's own performer has no hardware behind it: it holds on to no request, however many come.
TEST(HapticPerformer, TheStandardOneKeepsNoRequests) {
    auto* standard = dynamic_cast<ui::CountingHapticPerformer*>(&ui::HapticPerformer::standard());
    ASSERT_NE(standard, nullptr);
    // The standard performer is shared by the whole process, so other tests may have added to its
    // count; the difference is what counts here.
    const auto before = standard->performed();
    Haptics haptics;
    // The plays are a second apart, well past the hold-back time, so all 10000 go through and the
    // last is at 9999.
    for (int i = 0; i < 10000; ++i) haptics.play(Haptic::select, HapticLevel::full, Duration(i));
    EXPECT_EQ(standard->performed() - before, 10000u);
    EXPECT_EQ(standard->last(), Duration(9999));
}

TEST(HapticLevel, ReadsTheSavedId) {
    EXPECT_EQ(HapticLevel::fromSaved(std::nullopt), HapticLevel::subtle);
    EXPECT_EQ(HapticLevel::fromSaved("off"), HapticLevel::off);
    EXPECT_EQ(HapticLevel::fromSaved("full"), HapticLevel::full);
    // fromSaved hides a bad id behind the default, subtle, while fromRaw gives nothing, so a
    // caller can tell the two apart.
    EXPECT_EQ(HapticLevel::fromSaved("Full"), HapticLevel::subtle);
    EXPECT_FALSE(HapticLevel::fromRaw("Full"));
    platform::MemoryDefaults defaults;
    EXPECT_EQ(HapticLevel::current(defaults), HapticLevel::subtle);
    defaults.set(DeviceSettings::hapticsKey, "off");
    EXPECT_EQ(HapticLevel::current(defaults), HapticLevel::off);
    // A number under the key is no saved id, so the default comes back instead of the off stored
    // before it.
    defaults.set(DeviceSettings::hapticsKey, 2);
    EXPECT_EQ(HapticLevel::current(defaults), HapticLevel::subtle);
    EXPECT_EQ(std::string(DeviceSettings::hapticsKey), "device.haptics");
}

TEST(HapticFeel, TableOfMomentsAndLevels) {
    EXPECT_EQ(feel(Haptic::tap, HapticLevel::subtle), HapticFeel::impact(HapticWeight::soft, 0.4));
    EXPECT_EQ(feel(Haptic::tap, HapticLevel::full), HapticFeel::impact(HapticWeight::light, 0.8));
    EXPECT_EQ(feel(Haptic::toggle, HapticLevel::full), HapticFeel::impact(HapticWeight::medium, 0.7));
    EXPECT_EQ(feel(Haptic::arrive, HapticLevel::subtle), HapticFeel::impact(HapticWeight::soft, 0.35));
    // The full level of arrive is pinned only as being different from the subtle one.
    EXPECT_NE(feel(Haptic::arrive, HapticLevel::full), HapticFeel::impact(HapticWeight::soft, 0.35));
    EXPECT_EQ(feel(Haptic::select, HapticLevel::subtle), HapticFeel::of(K::selection));
    EXPECT_EQ(feel(Haptic::error, HapticLevel::full), HapticFeel::of(K::error));
    // Needs Haptic::key to stay the last moment and the values to run from 0 without gaps; a
    // moment added after key would go unchecked.
    for (int m = 0; m <= static_cast<int>(Haptic::key); ++m)
        EXPECT_EQ(feel(static_cast<Haptic>(m), HapticLevel::off), HapticFeel::of(K::none)) << m;
}

TEST(HapticModifiers, KeepTheirValuesAndDrawTheContent) {
    ui::Node n = haptic(ui::Text("Sent"), Haptic::send, "3");
    EXPECT_EQ(ui::texts(n), std::vector<std::string>{"Sent"});
    // The modifier leaves its moment and trigger in the node's environment; the size is asserted
    // because the next line reads the first entry.
    ASSERT_EQ(n.environment.size(), 1u);
    auto kept = std::any_cast<HapticTrigger>(n.environment[0].second);
    EXPECT_EQ(kept.moment, Haptic::send);
    EXPECT_EQ(kept.trigger, "3");

    // Medium wins wherever it stands in the list, and an empty list counts as large.
    EXPECT_EQ(firstDetent({Detent::large, Detent::medium}), Detent::medium);
    EXPECT_EQ(firstDetent({Detent::large}), Detent::large);
    EXPECT_EQ(firstDetent({}), Detent::large);
    ui::Scene scene([] { return hapticDetents(ui::Text("Sheet"), {Detent::large}); });
    ui::Node sheet = scene.render();
    EXPECT_EQ(ui::texts(sheet), std::vector<std::string>{"Sheet"});
    // The detents modifier sits somewhere inside the rendered tree, so it is found by the name of
    // the view that made it. Its trigger is the word for the first detent, here large.
    const ui::Node* held = ui::find(sheet, [](const ui::Node& x) { return x.madeBy == "HapticModifier"; });
    ASSERT_TRUE(held);
    EXPECT_EQ(std::any_cast<HapticTrigger>(held->environment[0].second).trigger, "large");
}

}  // namespace
}  // namespace velto::kit
