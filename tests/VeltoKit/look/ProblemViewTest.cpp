/*
 * Checks the view that shows a problem in plain words, with an action button, technical details
 * that open and close, and a copy button. The rig builds the view on a manual clock and its own
 * clipboard, so time moves only when a test advances it. A Scene draws the view; a press changes
 * the view's state, and a fresh render is needed to see the result. The last test wraps the clock
 * to count the timers the view still holds.
 */
#include "VeltoKit/look/ProblemView.h"

#include <gtest/gtest.h>

#include <memory>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/ui/Query.h"
#include "Platform/ui/Scene.h"
#include "Platform/workspace/Clipboard.h"
#include "VeltoKit/problems/ProblemText.h"

namespace velto::kit {
namespace {

using platform::Duration;

// The loop comes before the clock because the clock is built on it, and members are built in the
// order they are declared.
struct ProblemViewRig : ::testing::Test {
    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date::fromUnix(1741082400)};
    platform::Clipboard board;
    ProblemContext context{"Velto Connect 1.4 (build 212) on Mac", std::nullopt, "studio"};
    std::vector<ProblemAction> pressed;

    ProblemView make(PlainProblem problem, bool startsOpen = false, std::vector<ProblemAction> opens = {},
                     bool details = true, bool withAction = true, platform::Environment env = {}) {
        // Left empty when withAction is false, which is how the view learns that nobody listens to
        // the action.
        std::function<void(ProblemAction)> onAction;
        if (withAction) onAction = [this](ProblemAction a) { pressed.push_back(a); };
        return ProblemView(std::move(problem), context, ui::Colour::red, ui::Colour::secondary, ui::Font::callout,
                           startsOpen, std::move(opens), details, std::move(onAction), clock, env, &board);
    }
};

// The detail carries a token so that the tests can tell the text on screen from the redacted copy.
const PlainProblem tokenProblem{"Couldn't sign in", "curl failed: token=abc123", ProblemAction::signIn};

TEST_F(ProblemViewRig, TheActionButtonShowsOnlyWhenItDoesSomething) {
    // The button needs an action plus something for it to do: a callback, or the action being in
    // opens. Pressing opens the details only if that very action is in opens and details are
    // shown, so "another action opens" calls back but stays closed, and "opens without details"
    // has a button that reveals nothing.
    struct Case {
        const char* name;
        std::optional<ProblemAction> action;
        bool withAction;
        std::vector<ProblemAction> opens;
        bool details;
        bool button;
        bool openAfter;
    } cases[] = {
        {"no action", std::nullopt, true, {}, true, false, false},
        {"no callback, not opening", ProblemAction::tryAgain, false, {}, true, false, false},
        {"callback only", ProblemAction::tryAgain, true, {}, true, true, false},
        {"opens only", ProblemAction::tryAgain, false, {ProblemAction::tryAgain}, true, true, true},
        {"opens and calls", ProblemAction::tryAgain, true, {ProblemAction::tryAgain}, true, true, true},
        {"another action opens", ProblemAction::tryAgain, true, {ProblemAction::signIn}, true, true, false},
        {"opens without details", ProblemAction::tryAgain, false, {ProblemAction::tryAgain}, false, true, false},
    };
    for (const auto& c : cases) {
        // The rig lives through all the cases, so presses from the case before must be cleared.
        pressed.clear();
        ProblemView v = make({"Velto hit a problem", "detail", c.action}, false, c.opens, c.details, c.withAction);
        ui::Scene scene([&] { return ui::view(v); });
        EXPECT_EQ(ui::findButton(scene.render(), "Try again") != nullptr, c.button) << c.name;
        EXPECT_EQ(ui::hasText(scene.render(), "Details"), c.details) << c.name;
        if (!c.button) continue;
        ASSERT_TRUE(ui::press(scene.render(), "Try again")) << c.name;
        EXPECT_EQ(pressed, c.withAction ? std::vector<ProblemAction>{ProblemAction::tryAgain} : std::vector<ProblemAction>{})
            << c.name;
        EXPECT_EQ(ui::hasText(scene.render(), "detail"), c.openAfter) << c.name;
    }
}

TEST_F(ProblemViewRig, DetailsShowTheTextAsItIsAndCopyItRedacted) {
    ProblemView v = make(tokenProblem);
    ui::Scene scene([&] { return ui::view(v); });
    // A rendered tree is a snapshot: closed keeps its look after the press, so the open state is
    // read from a new render.
    ui::Node closed = scene.render();
    EXPECT_TRUE(ui::findSymbol(closed, "chevron.right"));
    EXPECT_EQ(ui::findButton(closed, "Details")->helpText, "Shows the technical text");
    EXPECT_FALSE(ui::hasText(closed, "curl failed: token=abc123"));

    ASSERT_TRUE(ui::press(closed, "Details"));
    ui::Node open = scene.render();
    EXPECT_TRUE(ui::findSymbol(open, "chevron.down"));
    EXPECT_EQ(ui::findButton(open, "Details")->helpText, "Hides the technical text");
    const ui::Node* detail = ui::findText(open, "curl failed: token=abc123");
    ASSERT_TRUE(detail);
    EXPECT_TRUE(detail->look.selectable);
    EXPECT_EQ(detail->look.font->design, ui::Design::monospaced);
    EXPECT_TRUE(ui::hasText(open, "Velto Connect 1.4 (build 212) on Mac · studio"));

    ASSERT_TRUE(ui::press(open, "Copy for an AI"));
    EXPECT_EQ(board.text(), ProblemText::copyForAI(tokenProblem, context));
    // The comparison above would also pass if copyForAI itself let the token through, so the
    // redaction is checked on its own: the mark is there and the value is gone.
    EXPECT_NE(board.text()->find("token=[hidden]"), std::string::npos);
    EXPECT_EQ(board.text()->find("abc123"), std::string::npos);

    ASSERT_TRUE(ui::press(scene.render(), "Details"));
    EXPECT_FALSE(ui::hasText(scene.render(), "Copy for an AI"));
}

TEST_F(ProblemViewRig, NoDetailIsSaidPlainlyAndTheBotJoinsTheFooter) {
    // Set before make, since the view is given the context when it is built. The bot then stands
    // between the app's words and the computer.
    context.bot = "Claude";
    ProblemView v = make({"Velto hit a problem", std::nullopt, std::nullopt}, true);
    ui::Scene scene([&] { return ui::view(v); });
    ui::Node tree = scene.render();
    EXPECT_TRUE(ui::hasText(tree, "Velto gave nothing more for this one."));
    EXPECT_TRUE(ui::hasText(tree, "Velto Connect 1.4 (build 212) on Mac · Claude · studio"));
    ui::press(tree, "Copy for an AI");
    // The copy carries the same sentence as the screen, here in brackets on a line of its own.
    EXPECT_NE(board.text()->find("\n(Velto gave nothing more for this one.)\n"), std::string::npos);
}

TEST_F(ProblemViewRig, DetailsStartOpenOnlyWhenAskedOrWithTheSwitchAtOne) {
    struct Case {
        bool startsOpen;
        std::optional<std::string> switchValue;
        // Either reason is enough to start open. The switch counts only as exactly "1", so "true"
        // and an empty value do nothing, and "0" can't close details that were asked for.
        bool open;
    } cases[] = {{false, std::nullopt, false}, {true, std::nullopt, true}, {false, "1", true},
                 {false, "true", false},     {false, "", false},          {true, "0", true}};
    for (const auto& c : cases) {
        platform::Environment env;
        // The key is set only when the case has a value, which keeps an absent switch apart from
        // an empty one.
        if (c.switchValue) env["VELTO_DETAILS_OPEN"] = *c.switchValue;
        ProblemView v = make(tokenProblem, c.startsOpen, {}, true, true, env);
        ui::Scene scene([&] { return ui::view(v); });
        EXPECT_EQ(ui::hasText(scene.render(), "curl failed: token=abc123"), c.open) << c.switchValue.value_or("none");
    }
}

TEST_F(ProblemViewRig, CopiedShowsForOneAndAHalfSecondsFromEachPress) {
    ProblemView v = make(tokenProblem, true);
    // The times from here, in seconds: presses at 0, 1.0 and 1.51 set resets for 1.5, 2.5 and
    // 3.01. A later press doesn't cancel an earlier reset, so the word ends at the next one due.
    ui::Scene scene([&] { return ui::view(v); });
    ASSERT_TRUE(ui::press(scene.render(), "Copy for an AI"));
    EXPECT_TRUE(ui::findButton(scene.render(), "Copied"));
    clock.advance(Duration(1.0));
    // A second press copies again and waits its own time, but the first still ends its word on time.
    board.setText("something else");
    ASSERT_TRUE(ui::press(scene.render(), "Copied"));
    EXPECT_EQ(board.text(), ProblemText::copyForAI(tokenProblem, context));
    clock.advance(Duration(0.49));
    EXPECT_TRUE(ui::findButton(scene.render(), "Copied"));
    clock.advance(Duration(0.02));
    EXPECT_TRUE(ui::findButton(scene.render(), "Copy for an AI"));
    // A press now still meets the second press's reset, 1.5 s after that press.
    ASSERT_TRUE(ui::press(scene.render(), "Copy for an AI"));
    clock.advance(Duration(0.97));
    // Now at 2.48, just before the second press's reset; the next step reaches 2.51 and passes it.
    EXPECT_TRUE(ui::findButton(scene.render(), "Copied"));
    clock.advance(Duration(0.03));
    EXPECT_TRUE(ui::findButton(scene.render(), "Copy for an AI"));
    // Goes on to 3.51, past the third press's own reset at 3.01, which finds the word already back
    // and must leave it so.
    clock.advance(Duration(1));
    EXPECT_TRUE(ui::findButton(scene.render(), "Copy for an AI"));
}

// A clock over the rig's that knows how many of the handles it gave out still hold a timer.
struct CountingClock final : platform::Clock {
    explicit CountingClock(platform::Clock& inner) : inner(inner) {}
    platform::Date now() const override { return inner.now(); }
    Duration uptime() const override { return inner.uptime(); }
    platform::TimerHandle after(Duration delay, std::function<void()> callback) override {
        // The real handle moves into a shared pointer so that the outer handle's callback can hold
        // it and pass a cancel on. The same callback captures a copy of token, so the token's use
        // count stays one higher for as long as that callback is kept.
        auto held = std::make_shared<platform::TimerHandle>(inner.after(delay, std::move(callback)));
        return platform::TimerHandle([held, token = token] { held->cancel(); });
    }
    void afterOffLoop(Duration delay, std::function<void()> callback) override { inner.afterOffLoop(delay, std::move(callback)); }
    // One is taken off for the clock's own token, so 0 means that no handle's callback is left.
    long live() const { return token.use_count() - 1; }
    platform::Clock& inner;
    std::shared_ptr<int> token = std::make_shared<int>();
};

TEST_F(ProblemViewRig, PressesLeaveNoTimersBehindOnceTheyHaveRun) {
    // Declared before the view, which works on this clock, so it is destroyed after it.
    CountingClock counting(clock);
    ProblemView v(tokenProblem, context, ui::Colour::red, ui::Colour::secondary, ui::Font::callout, true, {}, true,
                  nullptr, counting, {}, &board);
    ui::Scene scene([&] { return ui::view(v); });
    for (int i = 0; i < 100; ++i) {
        // From the second press on the button reads Copied: the last press is at 0.99 s and the
        // first reset is due at 1.5 s.
        ASSERT_TRUE(ui::press(scene.render(), i == 0 ? "Copy for an AI" : "Copied"));
        clock.advance(Duration(0.01));
    }
    // At 1.0 s no reset has run yet, so the 100 presses hold one timer each.
    EXPECT_EQ(counting.live(), 100);
    // Reaches 2.5 s, just past the last press's reset at 2.49 s, so the view must have let go of
    // all its handles by now.
    clock.advance(Duration(1.5));
    EXPECT_TRUE(ui::findButton(scene.render(), "Copy for an AI"));
    EXPECT_EQ(counting.live(), 0);
}

}  // namespace
}  // namespace velto::kit
