// The widgets drawn as the host draws them, in every family, with more accounts and longer texts than
// fit: every text stays inside its parent and the picture, and a text that is cut ends in "…".

#include <gtest/gtest.h>

#include "Platform/ui/screen/Window.h"
#include "Platform/widgetkit/Widget.h"
#include "VeltoMacWidgets/LimitsWidget.h"
#include "VeltoMacWidgets/ProjectWidget.h"
#include "tests/VeltoMacWidgets/WidgetRig.h"

namespace velto::widgets {
namespace {

using platform::Date;
using platform::WidgetFamily;

// The fixed clock of these tests, so that no picture depends on the time of the run. 800000000 s
// leave 22400 s after whole days of 86400 s, which is 06:13:20 in UTC. Moving it also moves the
// 12:45 reset time that the second test searches for.
const Date framesT0{800000000};

// Doubles as a marker: the tests compare drawn texts with it to know which one may be cut. It has
// to stay too long for two lines of the small family and differ from every other text drawn.
const char* const longProblem =
    "Signed out of this Mac: sign in again in Velto Connect so that the limits of this account can be read";

// Gives an account two windows, the second at half the first's percent and with no reset time: 82
// makes 82 and 41. The windows stay even when a problem is passed, unlike in the accounts that
// `troubled` makes below.
BotLimits account(const std::string& id, const std::string& name, double percent, std::optional<std::string> problem = std::nullopt) {
    return BotLimits{id, name, {{"five_hour", "5-hour", percent, framesT0 + platform::Duration(3600)}, {"seven_day", "7-day", percent / 2, std::nullopt}},
                     framesT0 - platform::Duration(3700), std::move(problem)};
}

// The text frames of one picture, with its size in the units of widgetSize. Bounds are compared
// with that size as it is, not with the doubled pixel size of the PNG.
struct Drawn {
    std::vector<ui::screen::TextFrame> frames;
    int width = 0, height = 0;
};

// Opens a hidden offscreen window of the family's size, draws the view through the shared rig and
// leaves a PNG in the test's binary folder to look at. The result holds its own list of frames, so
// it can be used after the window is gone.
Drawn drawAtFamilySize(const ui::Node& view, WidgetFamily family, const std::string& png) {
    auto size = platform::widgetSize(family);
    auto opened = ui::screen::Window::open(
        ui::screen::WindowOptions{.width = size.width, .height = size.height, .scale = 2, .visible = false, .offscreen = true});
    EXPECT_TRUE(opened.ok());
    auto& w = **opened;
    // Drawing comes first, since both the PNG and the text frames are taken from what this frame
    // put in the window.
    w.frame(test::drawWidget(view, family));
    EXPECT_TRUE(w.writePng(test::binaryDir() / png).ok());
    return Drawn{w.textFrames(), size.width, size.height};
}

// Holds each text to two boxes, its parent's and the picture's. An empty list of frames passes,
// which is why each caller also looks for a text it knows must be there.
void expectInside(const Drawn& d, const std::string& what) {
    // Half a unit, one pixel at scale 2, for rounding in layout: a left edge at -0.4 passes and
    // one at -0.6 fails.
    const float slack = 0.5f;
    for (const auto& f : d.frames) {
        const auto& r = f.frame;
        EXPECT_TRUE(r.x >= f.parent.x - slack && r.y >= f.parent.y - slack && r.x + r.w <= f.parent.x + f.parent.w + slack &&
                    r.y + r.h <= f.parent.y + f.parent.h + slack)
            << what << ": \"" << f.text << "\" leaves its parent";
        // Needed besides the parent check: a text can lie within a parent that itself runs off the
        // picture.
        EXPECT_TRUE(r.x >= -slack && r.y >= -slack && r.x + r.w <= static_cast<float>(d.width) + slack &&
                    r.y + r.h <= static_cast<float>(d.height) + slack)
            << what << ": \"" << f.text << "\" leaves the picture";
    }
}

TEST(WidgetFrames, LimitsWithTwoAndThreeAccountsAndLongProblemsStayInside) {
    struct Case {
        const char* name;
        std::vector<BotLimits> accounts;
    } cases[] = {
        {"two", {account("claude", "Claude", 38), account("codex", "Codex", 0, longProblem)}},
        {"three", {account("claude", "Claude", 82), account("codex", "Codex", 0, longProblem), account("hermes", "Hermes", 12)}},
        {"three-problems",
         {account("claude", "Claude", 0, longProblem), account("codex", "Codex", 0, longProblem), account("hermes", "Hermes", 0, longProblem)}},
    };
    for (const auto& c : cases) {
        for (auto family : {WidgetFamily::systemSmall, WidgetFamily::systemMedium}) {
            LimitsEntry entry{framesT0, {c.accounts, framesT0, false, std::nullopt}};
            // Names the failure message and the PNG alike, so case and family both have to be in
            // it, or one picture would overwrite another.
            const std::string what = std::string("limits-") + c.name + "-" + std::string(platform::name(family));
            Drawn d = drawAtFamilySize(ui::view(LimitsWidgetView{entry, std::nullopt}), family, "widget-" + what + ".png");
            expectInside(d, what);
            // What fits is drawn: the first account whole.
            bool first = false;
            for (const auto& f : d.frames) first = first || (f.text == "Claude" && !f.cut);
            EXPECT_TRUE(first) << what;
            // Two lines can't hold it: it ends in "…".
            for (const auto& f : d.frames)
                if (f.text == longProblem && family == WidgetFamily::systemSmall) EXPECT_TRUE(f.cut) << what;
        }
    }
}

// The three providers the product names, as the hub reads them: two windows each, the longest reset
// times a clock writes ("12:45 PM", at 06:13:20 + 23500 s), an account not read yet, and old reads with
// problems of two lines.
TEST(WidgetFrames, ThreeAccountsShowEveryBlockWholeInEveryFamily) {
    // Both windows get a reset time here, so the number of reset times expected below can equal
    // the number of windows.
    auto read = [](const std::string& id, const std::string& name, double percent) {
        return BotLimits{id, name,
                         {{"five_hour", "5-hour", percent, framesT0 + platform::Duration(23500)},
                          {"seven_day", "Weekly", percent / 2, framesT0 + platform::Duration(23500)}},
                         framesT0 - platform::Duration(3700), std::nullopt};
    };
    // No windows at all, so such an account adds nothing to the percents, labels or reset times
    // expected; only its name and problem are looked for.
    auto troubled = [](const std::string& id, const std::string& name, const std::string& problem) {
        return BotLimits{id, name, {}, framesT0 - platform::Duration(3700), problem};
    };
    struct Case {
        const char* name;
        std::vector<BotLimits> accounts;
    } cases[] = {
        {"read", {read("claude", "Claude", 82), read("codex", "Codex", 100), read("hermes", "Hermes", 12)}},
        {"one-unread", {read("claude", "Claude", 82), troubled("codex", "Codex", "Not read yet"), read("hermes", "Hermes", 12)}},
        {"problems", {troubled("claude", "Claude", longProblem), troubled("codex", "Codex", longProblem), troubled("hermes", "Hermes", longProblem)}},
        // A plan with only a monthly window: one ring of its own.
        {"monthly", {read("claude", "Claude", 82), read("codex", "Codex", 100),
                     BotLimits{"hermes", "Hermes", {{"month", "Month", 12, framesT0 + platform::Duration(23500)}},
                               framesT0 - platform::Duration(3700), std::nullopt}}},
    };
    for (const auto& c : cases) {
        for (auto family : {WidgetFamily::systemSmall, WidgetFamily::systemMedium}) {
            const std::string what = std::string("limits-whole-") + c.name + "-" + std::string(platform::name(family));
            SCOPED_TRACE(what);
            LimitsEntry entry{framesT0, {c.accounts, framesT0, false, std::nullopt}};
            Drawn d = drawAtFamilySize(ui::view(LimitsWidgetView{entry, std::nullopt}), family, "widget-" + what + ".png");
            expectInside(d, what);
            // Every name, window label, percent and reset time is drawn, and drawn whole; only a problem
            // longer than its lines ends in "…".
            auto drawnWhole = [&](const std::string& text) {
                // The first frame with the text decides, and a text that was never drawn counts as
                // a failure just like a cut one. Labels such as "5-hour" occur once per account;
                // the loop over all frames below checks the later ones for cuts.
                for (const auto& f : d.frames)
                    if (f.text == text) return !f.cut;
                return false;
            };
            std::size_t resets = 0;
            for (const auto& f : d.frames) {
                if (f.text != longProblem) EXPECT_FALSE(f.cut) << "\"" << f.text << "\" is cut";
                // The time may be written with a narrow no-break space or a plain one before PM,
                // depending on the locale data, so both are accepted. A frame counts once,
                // whatever other words surround the time.
                if (f.text.find("12:45\u202fPM") != std::string::npos || f.text.find("12:45 PM") != std::string::npos) ++resets;
            }
            for (const auto& account : c.accounts) {
                EXPECT_TRUE(drawnWhole(account.name)) << account.name;
                // The long problem is let through in any state, while a short one such as "Not
                // read yet" must be drawn whole.
                if (account.problem) EXPECT_TRUE(drawnWhole(*account.problem) || *account.problem == longProblem) << *account.problem;
                for (const auto& limit : account.limits) {
                    EXPECT_TRUE(drawnWhole(limit.label)) << account.name << " " << limit.label;
                    // The expected words come from usageLimit, as a percent formatted here by hand
                    // would be a second rule to keep in step.
                    EXPECT_TRUE(drawnWhole(usageLimit(limit).percentText())) << account.name << " " << limit.label;
                }
            }
            // Counts 6 windows for "read", 4 for "one-unread", 0 for "problems" and 5 for
            // "monthly". The medium family must show one reset time for each, the small family
            // none.
            std::size_t windows = 0;
            for (const auto& account : c.accounts) windows += account.limits.size();
            EXPECT_EQ(resets, family == WidgetFamily::systemMedium ? windows : 0u);
        }
    }
}

TEST(WidgetFrames, ProjectsWithLongNamesStayInsideInEveryFamily) {
    std::vector<ProjectRow> rows;
    // Eight rows from 0 of 8 to 7 of 8, so none is finished. The names differ only in their last
    // digit, behind the part that is likely to be cut.
    for (int i = 0; i < 8; ++i)
        rows.push_back({"p" + std::to_string(i), "A project with a name far too long for any widget to show whole " + std::to_string(i), i,
                        8, ProjectBusy::working});
    for (auto family : {WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::systemLarge}) {
        ProjectsEntry entry{framesT0, {rows, framesT0, false, std::nullopt}, std::nullopt};
        const std::string what = "projects-" + std::string(platform::name(family));
        Drawn d = drawAtFamilySize(ui::view(ProjectWidgetView{entry, std::nullopt}), family, "widget-" + what + ".png");
        expectInside(d, what);
        bool named = false;
        // Matches on the start of the name alone, since the rest may not fit. One named row is
        // enough; how many rows a family shows is not fixed here.
        for (const auto& f : d.frames) named = named || f.text.find("A project with a name") == 0;
        EXPECT_TRUE(named) << what;
    }
}

}  // namespace
}  // namespace velto::widgets
