/*
 * Checks the pieces the widgets are built from as node trees, without opening a window or drawing.
 * A test builds a node for given surroundings, then reads its properties and texts back as strings
 * and compares them with the palette's own descriptions. The surroundings below are shared
 * constants, so the same piece can be tried in full colour, accented and dark. Ages are measured
 * from a fixed `now` passed in, never from the clock. One test changes ICU's default locale, which
 * the whole process shares, and has to put it back.
 */
#include <gtest/gtest.h>

#include <unicode/locid.h>

#include "Platform/ui/Dump.h"
#include "Platform/ui/Query.h"
#include "VeltoMacWidgets/WidgetLook.h"

namespace velto::widgets {
namespace {

using platform::ColorScheme;
using platform::Date;
using platform::Duration;
using platform::WidgetRenderingMode;

// Left at its defaults, which the tests below rely on to mean full colour in the light appearance.
// The other two each depart from that in one respect, so a failure points at either the rendering
// mode or the colour scheme.
const WidgetSurroundings fullColour{};
const WidgetSurroundings accented{platform::WidgetFamily::systemSmall, WidgetRenderingMode::accented, ColorScheme::light};
const WidgetSurroundings dark{platform::WidgetFamily::systemSmall, WidgetRenderingMode::fullColor, ColorScheme::dark};

// Turns a missing colour into the word "none", so a failed comparison prints something readable
// and can't match a palette colour.
std::string colourOf(const ui::Node& n) { return ui::property(n, "colour").value_or("none"); }

TEST(WidgetLookTest, ProgressColour) {
    struct Case {
        double fraction;
        PaletteColour expected;
    } cases[] = {
        {-1, WidgetPalette::red},
        {0, WidgetPalette::red},
        {0.25, PaletteColour{ui::mix(WidgetPalette::red.light, WidgetPalette::amber.light, 0.5),
                             ui::mix(WidgetPalette::red.dark, WidgetPalette::amber.dark, 0.5)}},
        {0.5, WidgetPalette::amber},
        {0.75, PaletteColour{ui::mix(WidgetPalette::amber.light, WidgetPalette::green.light, 0.5),
                             ui::mix(WidgetPalette::amber.dark, WidgetPalette::green.dark, 0.5)}},
        {1, WidgetPalette::green},
        {2, WidgetPalette::green},
    };
    for (const auto& c : cases) EXPECT_EQ(progressColor(c.fraction), c.expected) << c.fraction;
    // Pins actual numbers, 217, 63 and 54 out of 255. The other colour checks call describe on
    // both sides and would not notice a changed palette or format.
    EXPECT_EQ(ui::describe(WidgetPalette::red.light), "rgb(0.85098,0.247059,0.211765)");
}

TEST(WidgetLookTest, InkFollowsTheRenderingModeAndTheAppearance) {
    EXPECT_EQ(colourOf(widgetInk(ui::Text("a"), WidgetTone::ink, fullColour)), ui::describe(WidgetPalette::ink.light));
    EXPECT_EQ(colourOf(widgetInk(ui::Text("a"), WidgetTone::ink, dark)), ui::describe(WidgetPalette::ink.dark));
    EXPECT_EQ(colourOf(widgetInk(ui::Text("a"), WidgetTone::quiet, fullColour)), ui::describe(WidgetPalette::quiet.light));
    // In accented mode the tones give up their palette colours for the named levels primary,
    // secondary and tertiary.
    EXPECT_EQ(colourOf(widgetInk(ui::Text("a"), WidgetTone::ink, accented)), "primary");
    EXPECT_EQ(colourOf(widgetInk(ui::Text("a"), WidgetTone::quiet, accented)), "secondary");
    EXPECT_EQ(colourOf(widgetInk(ui::Text("a"), WidgetTone::faint, accented)), "tertiary");
    // A tag's colour is accentable; without one it is faint and not.
    auto tinted = tagInk(ui::Text("a"), WidgetPalette::blue, accented);
    // Unlike the tones, a tag's own colour is kept in accented mode.
    EXPECT_EQ(colourOf(tinted), ui::describe(WidgetPalette::blue.light));
    EXPECT_EQ(ui::property(tinted, "mark.widgetAccentable"), "true");
    auto plain = tagInk(ui::Text("a"), std::nullopt, fullColour);
    EXPECT_EQ(colourOf(plain), ui::describe(WidgetPalette::faint.light));
    // The mark must be absent altogether; a property holding "false" would fail here too.
    EXPECT_FALSE(ui::property(plain, "mark.widgetAccentable"));
}

TEST(WidgetLookTest, RingHoldsItsFractionAndIsAccentable) {
    // The value is held to 0 to 1: 1.4 becomes "1", -0.2 becomes "0", and 0.3 passes unchanged.
    for (auto [fraction, shown] : {std::pair{1.4, "1"}, {-0.2, "0"}, {0.3, "0.3"}}) {
        ui::Node ring = ProgressRing(fraction, WidgetPalette::green, 60, ui::Text("x"), fullColour);
        EXPECT_EQ(ui::property(ring, "value"), shown) << fraction;
        EXPECT_EQ(ui::property(ring, "progressStyle"), "capacity");
        EXPECT_EQ(ui::property(ring, "frame"), "width:60,height:60");
        EXPECT_EQ(ui::property(ring, "tint"), ui::describe(WidgetPalette::green.light));
        EXPECT_EQ(ui::property(ring, "mark.widgetAccentable"), "true");
        EXPECT_TRUE(ui::hasText(ring, "x"));
    }
}

// The age needs both the failed flag and a time. A good read with a time shows the title alone,
// and so does a failed read without one. Titles are put in capitals by the header, so callers pass
// ordinary words.
TEST(WidgetLookTest, HeaderShowsATimeOnlyForAFailedReadWithATime) {
    const Date now{1000000};
    const Date hourAgo = now - Duration(3600);
    ui::Node fresh = WidgetHeader("Plan limits", hourAgo, false, now, fullColour);
    EXPECT_EQ(ui::texts(fresh), (std::vector<std::string>{"PLAN LIMITS"}));
    const ui::Node* title = ui::findText(fresh, "PLAN LIMITS");
    ASSERT_TRUE(title);
    EXPECT_EQ(ui::property(*title, "font"), "caption,monospaced");
    EXPECT_EQ(ui::property(*title, "weight"), "medium");
    EXPECT_EQ(ui::property(*title, "tracking"), "1");
    EXPECT_EQ(ui::property(*title, "lineLimit"), "1");
    EXPECT_EQ(colourOf(fresh), ui::describe(WidgetPalette::faint.light));
    EXPECT_EQ(ui::texts(WidgetHeader("Projects", std::nullopt, true, now, fullColour)), (std::vector<std::string>{"PROJECTS"}));
    EXPECT_EQ(ui::texts(WidgetHeader("Projects", hourAgo, true, now, fullColour)), (std::vector<std::string>{"PROJECTS", "1h ago"}));
}

// The largest whole unit is shown, rounded down: 3599 s is 59m, and 5 days and 2 hours is 5d.
// Units change at exactly 60, 3600 and 86400 s. A time up to 30 s ahead of `now`, as with clocks
// that disagree, reads "just now".
TEST(WidgetLookTest, AgoText) {
    const Date now{1000000};
    struct Case {
        double secondsBefore;
        const char* shown;
    } cases[] = {{-30, "just now"}, {0, "just now"}, {59, "just now"}, {60, "1m ago"}, {3599, "59m ago"},
                 {3600, "1h ago"}, {86399, "23h ago"}, {86400, "1d ago"}, {5 * 86400 + 7200, "5d ago"}};
    for (const auto& c : cases) EXPECT_EQ(ui::texts(AgoText(now - Duration(c.secondsBefore), now)), (std::vector<std::string>{c.shown})) << c.secondsBefore;
}

// The program's words are English in the user's region; an age reads the same in every region.
TEST(WidgetLookTest, AgoTextIsOneStyleInEveryRegion) {
    const Date now{1000000};
    const icu::Locale before = icu::Locale::getDefault();
    // ICU functions do nothing when handed a failed status, so it has to start out as success.
    UErrorCode status = U_ZERO_ERROR;
    for (const char* region : {"en_US", "en_GB", "en_DE"}) {
        icu::Locale::setDefault(icu::Locale(region), status);
        EXPECT_EQ(agoWords(now - Duration(720), now), "12m ago") << region;
        EXPECT_EQ(agoWords(now - Duration(2 * 86400), now), "2d ago") << region;
    }
    // Puts back the process-wide locale for the tests that follow. The loop uses EXPECT, not
    // ASSERT, so a wrong text can't return before this line.
    icu::Locale::setDefault(before, status);
}

// Staleness outranks the busy state: even a working or asking project reads "Not checked" once
// stale, as does one with no known state. Only a resting project with a fresh read shows nothing.
TEST(WidgetLookTest, ProjectTag) {
    struct Case {
        std::optional<ProjectBusy> busy;
        bool stale;
        const char* word;  // none: nothing shown
        std::optional<PaletteColour> colour;
    } cases[] = {
        {ProjectBusy::resting, false, nullptr, {}},
        {ProjectBusy::resting, true, "Not checked", {}},
        {ProjectBusy::working, true, "Not checked", {}},
        {ProjectBusy::asking, true, "Not checked", {}},
        {std::nullopt, false, "Not checked", {}},
        {ProjectBusy::working, false, "Working", WidgetPalette::blue},
        {ProjectBusy::asking, false, "Asking", WidgetPalette::amber},
    };
    for (const auto& c : cases) {
        ui::Node tag = ProjectTag(c.busy, c.stale, fullColour);
        if (!c.word) {
            EXPECT_TRUE(tag.isEmpty());
            // Has to skip the rest, since a std::string can't be made from the null word.
            continue;
        }
        EXPECT_EQ(ui::texts(tag), (std::vector<std::string>{c.word}));
        EXPECT_EQ(colourOf(tag), ui::describe((c.colour ? *c.colour : WidgetPalette::faint).light)) << c.word;
        // Colour and mark go together: a coloured word is accentable, and the faint "Not checked"
        // carries no mark.
        EXPECT_EQ(ui::property(tag, "mark.widgetAccentable").has_value(), c.colour.has_value()) << c.word;
    }
}

TEST(WidgetLookTest, MessageFillsItsPlaceInTheQuietTone) {
    ui::Node message = WidgetMessage("No project has a plan yet", fullColour);
    // Unbounded in both directions, so the message takes up the space it is offered and its text
    // keeps to the leading edge.
    EXPECT_EQ(ui::property(message, "frame"), "maxWidth:infinity,maxHeight:infinity,align:leading");
    EXPECT_EQ(ui::property(message, "font"), "callout");
    EXPECT_EQ(colourOf(message), ui::describe(WidgetPalette::quiet.light));
}

}  // namespace
}  // namespace velto::widgets
