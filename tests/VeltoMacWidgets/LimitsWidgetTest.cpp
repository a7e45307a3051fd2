/*
 * Tests the plan limits widget along its whole path, from a provider's read to the drawn tree. The
 * timeline tests run LimitsProvider on a rig's loop, with or without a fake hub behind it, and
 * look at the entries that come back. The view tests skip the provider: entryOf and oneWindow
 * build an entry around the fixed time t0, drawn turns it into a ui::Node tree, and queries by
 * maker, text or property check that tree. Time comes from the rig's clock or from t0, so every
 * age is an exact difference and limits can be tested to the second.
 */
#include <gtest/gtest.h>

#include "Platform/ui/Dump.h"
#include "Platform/ui/Query.h"
#include "VeltoMacWidgets/LimitsWidget.h"
#include "VeltoMacWidgets/MacWidgets.h"
#include "tests/VeltoMacWidgets/WidgetRig.h"

namespace velto::widgets {
namespace {

using platform::Date;
using platform::Duration;
using platform::WidgetFamily;
using platform::WidgetRenderingMode;

const Date t0{800000000};

// Draws an entry with no provider or hub behind it, so what a view test sees depends on the entry,
// the family and the mode alone.
ui::Node drawn(const LimitsEntry& entry, WidgetFamily family, WidgetRenderingMode mode = WidgetRenderingMode::fullColor) {
    return test::drawWidget(ui::view(LimitsWidgetView{entry, std::nullopt}), family, mode);
}

// The date is the moment the entry is shown and at is when its read was made; staleness follows
// from the gap between them, so a test ages an entry by moving the date and leaving at alone. The
// read carries no message.
LimitsEntry entryOf(std::vector<BotLimits> bots, Date date, std::optional<Date> at = t0, bool failed = false) {
    return LimitsEntry{date, {std::move(bots), at, failed, std::nullopt}};
}

// The account's own read time is set to t0. A test that is about the age of the whole read has to
// reset it first, because both ages are drawn as AgoText.
BotLimits oneWindow(double percent, std::optional<Date> resetsAt = std::nullopt) {
    return BotLimits{"claude", "Claude", {{"five_hour", "5-hour", percent, resetsAt}}, t0, std::nullopt};
}

// Twelve steps of 900 s make the 10800 s between the first and the last entry. The reload is asked
// for at the second entry's date, so the entries after it are shown only if the reload comes late;
// they all carry the same read and differ in their date.
TEST(LimitsTimelineTest, ThirteenEntriesFromOneRead) {
    test::ReadRig rig;
    LimitsProvider provider(rig.context());
    auto timeline = test::runOnLoop(rig.loop, provider.timeline({WidgetFamily::systemSmall, false}));
    ASSERT_EQ(timeline.entries.size(), 13u);
    EXPECT_EQ(timeline.entries.front().date, rig.clock.now());
    EXPECT_EQ(timeline.entries.back().date, rig.clock.now() + Duration(10800));
    for (std::size_t i = 1; i < 13; ++i) {
        EXPECT_EQ(timeline.entries[i].date - timeline.entries[i - 1].date, Duration(900));
        EXPECT_EQ(timeline.entries[i].read, timeline.entries[0].read);
    }
    EXPECT_EQ(timeline.policy, platform::TimelineReloadPolicy::after(rig.clock.now() + Duration(900)));
    ASSERT_TRUE(timeline.entries[0].read.value);
    EXPECT_EQ(timeline.entries[0].read.value->at(1).limits.at(0).percent, 76);
    // One request has to serve all thirteen entries.
    EXPECT_EQ(rig.fake.seen("/api/v1/actions/usage.read").size(), 1u);
    // The later entries of a fresh read turn stale from 2700 s on.
    EXPECT_FALSE(staleSince(timeline.entries[2].read, timeline.entries[2].date));
    // Entry 3 lies 3 × 900 = 2700 s after the first, exactly on the limit, and is still fresh.
    // Entry 4, at 3600 s, is the first stale one, and staleSince then gives the time of the read,
    // not the moment the limit was passed.
    EXPECT_FALSE(staleSince(timeline.entries[3].read, timeline.entries[3].date));
    EXPECT_EQ(staleSince(timeline.entries[4].read, timeline.entries[4].date), timeline.entries[0].read.at);
}

// Nothing is installed in this rig, so the provider finds no hub. It must still give a full
// timeline with the usual reload after 900 s, or the widget would not try again by itself once a
// hub is there.
TEST(LimitsTimelineTest, WithoutAHubStillThirteenEntriesWithTheMessage) {
    test::WidgetRig rig;
    auto hub = rig.hub();
    LimitsProvider provider(WidgetReadContext{*hub, *rig.standard, std::nullopt, rig.clock});
    auto timeline = test::runOnLoop(rig.loop, provider.timeline({WidgetFamily::systemMedium, false}));
    ASSERT_EQ(timeline.entries.size(), 13u);
    for (const auto& e : timeline.entries) {
        EXPECT_FALSE(e.read.value);
        EXPECT_EQ(e.read.message, "The widget can't find a Velto on this computer");
    }
    EXPECT_EQ(timeline.policy, platform::TimelineReloadPolicy::after(rig.clock.now() + Duration(900)));
    // The small family leaves the header out when it has accounts to draw, but puts it above a
    // message that stands alone.
    ui::Node tree = drawn(timeline.entries[0], WidgetFamily::systemSmall);
    EXPECT_EQ(ui::texts(tree), (std::vector<std::string>{"PLAN LIMITS", "The widget can't find a Velto on this computer"}));
}

// The preview has to come first: the fake hub keeps what it has seen, so the check for no requests
// at all would fail after the real snapshot.
TEST(LimitsTimelineTest, APreviewSendsNothingAndTheSnapshotReadsOnce) {
    test::ReadRig rig;
    LimitsProvider provider(rig.context());
    auto preview = test::runOnLoop(rig.loop, provider.snapshot({WidgetFamily::systemSmall, true}));
    EXPECT_TRUE(rig.fake.seen().empty());
    ASSERT_TRUE(preview.read.value);
    std::vector<double> percents;
    for (const auto& bot : *preview.read.value)
        for (const auto& l : bot.limits) percents.push_back(l.percent);
    EXPECT_EQ(percents, (std::vector<double>{42, 18, 76, 31}));
    // The sample's reset time is counted from its own read time, three hours on, so the sample
    // never shows a window that has already reset.
    EXPECT_EQ(preview.read.value->at(0).limits.at(0).resetsAt, preview.read.value->at(0).readAt.value() + Duration(10800));

    auto snapshot = test::runOnLoop(rig.loop, provider.snapshot({WidgetFamily::systemSmall, false}));
    EXPECT_EQ(rig.fake.seen("/api/v1/actions/usage.read").size(), 1u);
    EXPECT_EQ(snapshot.date, rig.clock.now());
    EXPECT_FALSE(snapshot.read.failed);

    auto placeholder = provider.placeholder();
    // With the read time equal to the entry's date the age is zero, so the placeholder can't be
    // drawn as stale.
    EXPECT_EQ(placeholder.read.at, placeholder.date);
    ASSERT_TRUE(placeholder.read.value);
    ASSERT_EQ(placeholder.read.value->size(), 2u);
    EXPECT_EQ(placeholder.read.value->at(0).name, "Claude");
    EXPECT_EQ(placeholder.read.value->at(1).name, "Codex");
    for (const auto& bot : *placeholder.read.value) {
        ASSERT_EQ(bot.limits.size(), 2u);
        EXPECT_EQ(bot.limits[0].label, "5-hour");
        EXPECT_EQ(bot.limits[1].label, "Weekly");
        // Percents aren't negative, so a sum of 0 means that both windows stand at 0.
        EXPECT_EQ(bot.limits[0].percent + bot.limits[1].percent, 0);
    }
}

// The order in the bundle is checked along with the kinds. Only the project widget has a large
// family and something to configure, its pick.
TEST(MacWidgetsTest, TheProjectWidgetComesFirst) {
    test::WidgetRig rig;
    auto hub = rig.hub();
    auto bundle = macWidgets(WidgetReadContext{*hub, *rig.standard, std::nullopt, rig.clock});
    ASSERT_EQ(bundle.size(), 2u);
    EXPECT_EQ(bundle[0].kind, "project-progress");
    EXPECT_EQ(bundle[0].supportedFamilies,
              (std::vector<WidgetFamily>{WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::systemLarge}));
    EXPECT_TRUE(bundle[0].configurable());
    EXPECT_EQ(bundle[1].kind, "plan-limits");
    EXPECT_EQ(bundle[1].displayName, "Plan limits");
    EXPECT_EQ(bundle[1].supportedFamilies, (std::vector<WidgetFamily>{WidgetFamily::systemSmall, WidgetFamily::systemMedium}));
    EXPECT_FALSE(bundle[1].configurable());
}

TEST(LimitsViewTest, ColourAndMarkByHowMuchIsUsed) {
    // The colour goes by the exact percent and the text by the rounded one. So 69.9 reads "70%"
    // but is still green, while 70 itself is amber; 89.9 reads "90%" in amber, and red starts at
    // 90.
    struct Case {
        double percent;
        const PaletteColour& colour;
        bool marked;  // in the accented mode
        const char* text;
    } cases[] = {{69.9, WidgetPalette::green, false, "70%"}, {70, WidgetPalette::amber, true, "70%"},
                 {89.9, WidgetPalette::amber, true, "90%"},  {90, WidgetPalette::red, true, "90%"},
                 {0, WidgetPalette::green, false, "0%"}};
    for (const auto& c : cases) {
        auto entry = entryOf({oneWindow(c.percent)}, t0);
        ui::Node full = drawn(entry, WidgetFamily::systemSmall);
        auto rings = madeBy(full, "ProgressRing");
        ASSERT_EQ(rings.size(), 1u);
        EXPECT_EQ(ui::property(*rings[0], "tint"), ui::describe(c.colour.light)) << c.percent;
        const ui::Node* percent = ui::findText(*rings[0], c.text);
        ASSERT_TRUE(percent) << c.percent;
        EXPECT_EQ(ui::property(*percent, "colour"), ui::describe(c.colour.light));
        EXPECT_EQ(ui::property(*percent, "mark.widgetAccentable"), "true");
        // In full colour the tint alone gives the warning, so even 90 % has no triangle. The
        // accented mode replaces the widget's own colours, and there the symbol has to say it,
        // from 70 % on.
        EXPECT_FALSE(ui::findSymbol(full, "exclamationmark.triangle.fill"));
        ui::Node accented = drawn(entry, WidgetFamily::systemSmall, WidgetRenderingMode::accented);
        EXPECT_EQ(ui::findSymbol(accented, "exclamationmark.triangle.fill") != nullptr, c.marked) << c.percent;
        EXPECT_EQ(drawn(entry, WidgetFamily::systemSmall, WidgetRenderingMode::vibrant).kind, accented.kind);
    }
}

// Two separate rules are at work. The read as a whole is stale when more than 2700 s old, and an
// account's own age shows when it is more than 600 s old. Both limits are exclusive: 600 shows no
// age and 601 does, 2700 is fresh and 2701 is stale.
TEST(LimitsViewTest, StaleAfter2700SecondsAndAgeAfter600) {
    struct Case {
        double entryAfter;
        bool stale;
        bool ageShown;
    } cases[] = {{0, false, false}, {600, false, false}, {601, false, true}, {2700, false, true}, {2701, true, true}};
    for (const auto& c : cases) {
        BotLimits bot = oneWindow(10);
        // Without the account's own time, an AgoText in the tree can only come from the whole read
        // being stale.
        bot.readAt.reset();
        auto entry = entryOf({bot}, t0 + Duration(c.entryAfter));
        EXPECT_EQ(staleSince(entry.read, entry.date).has_value(), c.stale) << c.entryAfter;
        EXPECT_EQ(madeBy(drawn(entry, WidgetFamily::systemMedium), "AgoText").empty(), !c.stale) << c.entryAfter;
        // With the account's own read time, the age shows on its own rule.
        bot.readAt = t0;
        entry = entryOf({bot}, t0 + Duration(c.entryAfter));
        EXPECT_EQ(!madeBy(drawn(entry, WidgetFamily::systemMedium), "AgoText").empty(), c.ageShown) << c.entryAfter;
    }
    // A failed read is stale at once, its age shown from the saved copy's time.
    BotLimits bot = oneWindow(10);
    bot.readAt.reset();
    auto failed = entryOf({bot}, t0 + Duration(700), t0, true);
    // At 700 s the read is far below the 2700 s limit, so the failure alone makes it stale.
    EXPECT_EQ(staleSince(failed.read, failed.date), t0);
    ui::Node small = drawn(failed, WidgetFamily::systemSmall);
    // 700 s are 11 whole minutes and 40 s; the age is cut down to whole minutes, not rounded up.
    // In the small family it shows without the header.
    EXPECT_TRUE(ui::hasText(small, "11m ago"));
    EXPECT_FALSE(ui::hasText(small, "PLAN LIMITS"));
}

// The window's reset time equals the entry's date, and that already counts as reset. The 95 % from
// the read no longer holds then: the ring is empty and faint, and the accented mode has no
// triangle, though 95 would otherwise earn one.
TEST(LimitsViewTest, AWindowResetAtTheEntrysDate) {
    auto entry = entryOf({oneWindow(95, t0 + Duration(900))}, t0 + Duration(900));
    ui::Node tree = drawn(entry, WidgetFamily::systemMedium, WidgetRenderingMode::accented);
    auto rings = madeBy(tree, "ProgressRing");
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(ui::property(*rings[0], "value"), "0");
    EXPECT_EQ(ui::property(*rings[0], "tint"), ui::describe(WidgetPalette::faint.light));
    const ui::Node* reset = ui::findText(tree, "Reset");
    ASSERT_TRUE(reset);
    EXPECT_EQ(ui::property(*reset, "colour"), "tertiary");
    EXPECT_FALSE(ui::findSymbol(tree, "exclamationmark.triangle.fill"));
    // "Reset" doesn't begin with "Resets", so this rules out a line about a coming reset without
    // tripping over the one that says it has happened.
    for (const auto& text : ui::texts(tree)) EXPECT_FALSE(text.starts_with("Resets")) << text;
    // A second earlier it is a window at 95 %, with its reset line in the medium family only.
    entry.date = entry.date - Duration(1);
    EXPECT_TRUE(ui::hasText(drawn(entry, WidgetFamily::systemMedium), "95%"));
    auto resets = [](const ui::Node& t) {
        return ui::findAll(t, [](const ui::Node& n) { return n.kind == ui::Kind::text && n.text.starts_with("Resets "); }).size();
    };
    EXPECT_EQ(resets(drawn(entry, WidgetFamily::systemMedium)), 1u);
    EXPECT_EQ(resets(drawn(entry, WidgetFamily::systemSmall)), 0u);
}

TEST(LimitsViewTest, FamiliesHeaderRingsProblemsAndLink) {
    BotLimits claude = oneWindow(30);
    claude.limits.push_back({"opus", "Opus", 5, std::nullopt});
    // This account has a problem and no windows, next to one with two windows and no problem, so
    // one tree shows both layouts of a block.
    BotLimits codex{"codex", "Codex", {}, t0, "Signed out of Codex on this Mac"};
    auto entry = entryOf({claude, codex}, t0);

    ui::Node small = drawn(entry, WidgetFamily::systemSmall);
    EXPECT_FALSE(ui::hasText(small, "PLAN LIMITS"));
    for (const auto* ring : madeBy(small, "ProgressRing")) EXPECT_EQ(ui::property(*ring, "frame"), "width:36,height:36");
    EXPECT_TRUE(ui::hasText(small, "Opus"));  // a window of its own id is drawn with its label
    const ui::Node* problem = ui::findText(small, "Signed out of Codex on this Mac");
    ASSERT_TRUE(problem);
    EXPECT_EQ(ui::property(*problem, "lineLimit"), "2");
    EXPECT_EQ(ui::property(*problem, "colour"), ui::describe(WidgetPalette::amber.light));
    // Blocks come in the order of the entry's accounts: the first is Claude's, the second is
    // Codex's with its problem.
    auto blocks = madeBy(small, "BotBlock");
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0]->kind, ui::Kind::hstack);
    EXPECT_EQ(blocks[1]->kind, ui::Kind::vstack);  // a problem stacks the title over the rings

    ui::Node medium = drawn(entry, WidgetFamily::systemMedium);
    EXPECT_TRUE(ui::hasText(medium, "PLAN LIMITS"));
    for (const auto* ring : madeBy(medium, "ProgressRing")) EXPECT_EQ(ui::property(*ring, "frame"), "width:44,height:44");
    EXPECT_EQ(ui::property(*ui::findText(medium, "Signed out of Codex on this Mac"), "lineLimit"), "4");
    for (const auto& tree : {small, medium}) {
        // The link is set on the widget as a whole and is the same in both families, whichever
        // accounts are shown.
        EXPECT_EQ(platform::markOf(tree, platform::widgetURLMark), "velto://page/usage");
        EXPECT_EQ(ui::property(*madeBy(tree, "LimitsWidgetView").at(0), "mark.containerBackground"),
                  ui::describe(WidgetPalette::background.light));
    }
    // No accounts and no message: the header (medium) and nothing else.
    EXPECT_EQ(ui::texts(drawn(LimitsEntry{t0, {std::nullopt, std::nullopt, false, std::nullopt}}, WidgetFamily::systemMedium)),
              (std::vector<std::string>{"PLAN LIMITS"}));
}

TEST(LimitsViewTest, MoreAccountsThanFitShowTheFirstThree) {
    std::vector<BotLimits> bots;
    for (const char* id : {"claude", "codex", "alpha", "zeta"}) {
        BotLimits bot = oneWindow(40);
        // oneWindow always names its account "claude", so each copy needs an id of its own to be
        // told apart below.
        bot.id = bot.name = id;
        bots.push_back(bot);
    }
    for (auto family : {WidgetFamily::systemSmall, WidgetFamily::systemMedium}) {
        ui::Node tree = drawn(entryOf(bots, t0), family);
        std::vector<std::string> names;
        // A block's node carries its account's id, so the list shows which accounts were kept and
        // in what order, not just how many.
        for (const auto* block : madeBy(tree, "BotBlock")) names.push_back(block->id);
        EXPECT_EQ(names, (std::vector<std::string>{"claude", "codex", "alpha"})) << platform::name(family);
    }
}

}  // namespace
}  // namespace velto::widgets
