#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include <X11/Xlib.h>

#include "Platform/ui/Query.h"
#include "Platform/ui/Scene.h"
#include "Platform/ui/screen/DesktopScale.h"
#include "Platform/ui/screen/Window.h"
#include "tests/support/TempDir.h"
#include "tests/support/display/XPointer.h"
#include "tests/support/display/XvfbServer.h"

extern "C" Display* glfwGetX11Display(void);

namespace velto::ui::screen {
namespace {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        const test::XvfbServer& server = test::sharedXvfb();
        if (!server.running()) GTEST_SKIP() << "No X server for drawing windows: " << server.problem();
        display_ = std::make_unique<test::UseDisplay>(server);
    }
    void TearDown() override { display_.reset(); }
    std::unique_ptr<test::UseDisplay> display_;
};

// Distinct colours in a picture, roughly: enough to tell a drawn window from a blank one.
std::size_t colours(const Pixels& p) {
    std::vector<std::uint32_t> seen;
    for (std::size_t i = 0; i + 3 < p.rgba.size(); i += 4 * 7) {
        std::uint32_t c = (p.rgba[i] << 16) | (p.rgba[i + 1] << 8) | p.rgba[i + 2];
        if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
        if (seen.size() > 64) break;
    }
    return seen.size();
}

Node sample(bool& shared) {
    return VStack({
               Text("Velto Connect").font(Font::headline),
               HStack({Circle().fill(Colour::green).frame(7, 7), Text("Running").font(Font::subheadline).colour(Colour::secondary)})
                   .spacing(6),
               Divider(),
               HStack({Text("Share files"), Spacer(6), Toggle("Share files", shared, [&shared](bool v) { shared = v; }).labelsHidden()}),
               Progress(0.4).tint(Colour::orange),
               Button("Open Velto", [] {}).style(ButtonStyle::of(ButtonStyle::Look::glassProminent)).frame(Frame{.maxWidth = infinity}),
               Symbol("exclamationmark.triangle.fill").colour(Colour::orange),
           })
        .spacing(8)
        .alignment(Align::leading)
        .padding(10);
}

TEST(DesktopScale, GdkScaleWhenWholeElseTheDpiOfTheResources) {
    const struct {
        std::optional<std::string> gdk;
        std::optional<float> dpi;
        float scale;
    } cases[] = {{std::nullopt, std::nullopt, 1}, {"2", std::nullopt, 2},   {"2", 1.5f, 2},         {"1", 2, 1},
                 {"3", std::nullopt, 3},          {std::nullopt, 2, 2},     {std::nullopt, 1.25f, 1.25f},
                 {std::nullopt, 0.5f, 1},         {std::nullopt, 9, 4},     {std::nullopt, NAN, 1},
                 {"0", 2, 2},                     {"1.5", std::nullopt, 1}, {" 2", std::nullopt, 1}, {"9", std::nullopt, 1},
                 {"", std::nullopt, 1},           {"99999999999999999999", std::nullopt, 1}};
    for (const auto& c : cases) EXPECT_EQ(desktopScale(c.gdk, c.dpi), c.scale) << c.gdk.value_or("none") << " " << c.dpi.value_or(-1);
}

TEST_F(WindowTest, DrawsATreeAndWritesAPngThatIsNotBlank) {
    auto opened = Window::open(WindowOptions{.width = 320, .height = 240, .scale = 1});
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    Window& window = **opened;
    bool shared = true;
    for (int i = 0; i < 2; ++i) window.frame(sample(shared));
    Pixels shot = window.capture();
    ASSERT_EQ(shot.width, 320);
    ASSERT_EQ(shot.height, 240);
    EXPECT_GT(colours(shot), 8u) << "the frame looks blank";

    std::filesystem::path png = test::binaryDir() / "ui-window-sample.png";
    auto written = window.writePng(png);
    ASSERT_TRUE(written.ok()) << written.error().message;
    auto bytes = test::readWholeFile(png);
    ASSERT_GT(bytes.size(), 1000u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
}

// A picture is replaced whole: whoever holds the last one (a timeline naming it, a kill half-way through
// the next) still has a complete picture, private as the dumps beside it.
TEST_F(WindowTest, APictureReplacesTheLastOneWhole) {
    auto opened = Window::open(WindowOptions{.width = 200, .height = 120, .scale = 1, .offscreen = true});
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    Window& window = **opened;
    test::TempDir dir;
    const auto png = dir.path() / "entry-00.png";
    const auto held = dir.path() / "held.png";

    window.frame(Text("First"));
    ASSERT_TRUE(window.writePng(png).ok());
    const std::string first = test::readWholeFile(png);
    std::filesystem::create_hard_link(png, held);
    window.frame(Text("Second, longer").font(Font::title));
    ASSERT_TRUE(window.writePng(png).ok());

    EXPECT_EQ(test::readWholeFile(held), first) << "the picture was written over in place";
    EXPECT_NE(test::readWholeFile(png), first);
    EXPECT_EQ(std::filesystem::status(png).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    auto nowhere = window.writePng(dir.path() / "missing" / "entry-01.png");
    ASSERT_FALSE(nowhere.ok());
    EXPECT_NE(nowhere.error().message.find("entry-01.png"), std::string::npos) << nowhere.error().message;
}

TEST_F(WindowTest, MeasuresTextAtTheSystemSizes) {
    auto opened = Window::open(WindowOptions{.width = 320, .height = 100});
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    Window& window = **opened;
    Size body = window.measure(Text("Velto"));
    Size title = window.measure(Text("Velto").font(Font::title));
    Size caption = window.measure(Text("Velto").font(Font::caption));
    EXPECT_GT(title.h, body.h * 1.5f);
    EXPECT_LT(caption.h, body.h);
    // A long text wraps at the width offered, and is cut to one line when asked.
    std::string longText(60, 'w');
    longText.replace(30, 1, " ");
    EXPECT_GT(window.measure(Text(longText)).h, body.h * 1.5f);
    EXPECT_FLOAT_EQ(window.measure(Text(longText).lineLimit(1)).h, body.h);
    // Stacks: spacing and padding add up; a flexible frame takes the whole width.
    Size stack = window.measure(VStack({Text("a"), Text("b")}).spacing(10).padding(5));
    EXPECT_NEAR(stack.h, body.h * 2 + 10 + 10, 0.01);
    EXPECT_FLOAT_EQ(window.measure(Text("a").frame(Frame{.maxWidth = infinity})).w, 320);
}

TEST_F(WindowTest, AButtonGivenItsOwnWidthKeepsItsTitleOnOneLine) {
    auto opened = Window::open(WindowOptions{.width = 400, .height = 100});
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    Window& window = **opened;
    for (const char* title : {"Back", "Cancel", "Done", "Later", "Check now", "Get Tailscale"}) {
        for (auto look : {ButtonStyle::Look::bordered, ButtonStyle::Look::borderedProminent}) {
            Node button = Button(title, [] {}).style(ButtonStyle::of(look));
            Size alone = window.measure(button);
            // In a row the button is measured again at the width it asked for.
            Size inRow = window.measure(HStack({button, Spacer()}));
            EXPECT_FLOAT_EQ(inRow.h, alone.h) << title;
        }
    }
}

TEST_F(WindowTest, AScrollAreaReportsItsContentHeight) {
    auto opened = Window::open(WindowOptions{.width = 200, .height = 200});
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    float reported = -1;
    Node scroll = Scroll(Text("a").frame(Frame{.height = 100})).onContentHeight([&](float h) { reported = h; }).frame(Frame{.height = 50});
    (*opened)->frame(scroll);
    EXPECT_FLOAT_EQ(reported, 100);
}

// What the display shows of the window now: its place, its size and whether every pixel of it is the
// frame's. `w.visible()` asks the display first, so that whatever the window asked for before is done.
struct Shown {
    int x = 0, y = 0, width = 0, height = 0;
    bool painted = false;
};
Shown shownNow(const Window& w, const Pixels& frame) {
    if (!w.visible()) return {};
    test::XPointer display(test::sharedXvfb().display());
    for (const test::ShownWindow& s : display.shown()) {
        if (static_cast<std::int64_t>(s.id) != w.number()) continue;
        Shown out{s.x, s.y, s.width, s.height, false};
        if (s.width != frame.width || s.height != frame.height) return out;
        const std::vector<std::uint32_t> pixels = display.pixels(s);
        out.painted = pixels.size() == static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
        for (std::size_t i = 0; out.painted && i < pixels.size(); ++i)
            out.painted = pixels[i] == (static_cast<std::uint32_t>(frame.rgba[4 * i]) << 16 | frame.rgba[4 * i + 1] << 8 | frame.rgba[4 * i + 2]);
        return out;
    }
    return {};
}

// The display never shows a part of a window that no frame painted: the window maps showing the frame
// drawn last, before anything was presented, and a new size comes on screen only with the frame drawn
// at it, keeping the window in the middle of the screen where no window manager places it.
TEST_F(WindowTest, AWindowShowsOnlyPaintedFramesFromItsMappingOnAndKeepsItsMiddleAsItGrows) {
    auto opened = Window::open(WindowOptions{.title = "Painted", .width = 120, .height = 60, .visible = false});
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    Window& w = **opened;
    auto tree = [](float height) {
        return VStack({Rectangle().fill(Colour::orange).frame(120, height / 2), Text("Velto"), Spacer()}).frame(120, height);
    };
    w.frame(tree(60));
    const Pixels first = w.capture();
    w.raise();
    Shown shown = shownNow(w, first);
    EXPECT_EQ(shown.height, 60);
    EXPECT_TRUE(shown.painted) << "mapped before its frame was shown";

    w.resize(120, 100);
    shown = shownNow(w, first);
    EXPECT_TRUE(shown.painted) << "a new size came before its frame: " << shown.width << "x" << shown.height;
    w.frame(tree(100));
    const Pixels second = w.capture();
    ASSERT_EQ(second.height, 100);
    shown = shownNow(w, first);
    EXPECT_TRUE(shown.painted) << "a frame showed before it was presented: " << shown.width << "x" << shown.height;
    w.present();
    shown = shownNow(w, second);
    EXPECT_TRUE(shown.painted) << shown.width << "x" << shown.height;
    test::XPointer display(test::sharedXvfb().display());
    const auto [screenWidth, screenHeight] = display.screenSize();
    EXPECT_NEAR(shown.x + shown.width / 2, screenWidth / 2, 1) << shown.x;
    EXPECT_NEAR(shown.y + shown.height / 2, screenHeight / 2, 1) << shown.y;
}

// The windowing library puts Xlib's own handler back after some of its calls, and that handler ends the
// process. An error about a window another program destroyed must still end nothing, whether it answers a
// request that waits for its reply or comes later.
TEST_F(WindowTest, AnErrorAboutAWindowAnotherProgramDestroyedEndsNothingWhateverHandlerIsSet) {
    auto opened = Window::open(WindowOptions{.width = 200, .height = 100, .visible = false});
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    Window& window = **opened;
    window.frame(Text("Velto"));
    const auto id = static_cast<::Window>(window.number());
    Display* other = XOpenDisplay(test::sharedXvfb().display().c_str());
    ASSERT_NE(other, nullptr);
    XDestroyWindow(other, id);
    XSync(other, False);
    XCloseDisplay(other);

    Display* mine = glfwGetX11Display();
    ASSERT_NE(mine, nullptr);
    const XErrorHandler before = XSetErrorHandler(nullptr);
    XWindowAttributes attributes{};
    EXPECT_FALSE(XGetWindowAttributes(mine, id, &attributes));
    // Read with the events when it has come by then, else while the round trip's reply is awaited.
    XMapWindow(mine, id);
    XFlush(mine);
    XPending(mine);
    XSync(mine, False);
    XSetErrorHandler(before);
    EXPECT_TRUE(window.gone());
}

}  // namespace
}  // namespace velto::ui::screen
