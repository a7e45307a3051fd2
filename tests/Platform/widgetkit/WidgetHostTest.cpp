// The widget host: families and their sizes, widgets kept by id in the host's defaults, an entry drawn in
// its widget's surroundings, and the host program's command line.

#include "Platform/widgetkit/WidgetHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <nlohmann/json.hpp>

#include "Platform/defaults/MemoryDefaults.h"
#include "Platform/ui/Dump.h"
#include "Platform/ui/Query.h"
#include "Platform/ui/ViewState.h"
#include "Platform/widgetkit/host/WidgetHostProgram.h"
#include "tests/support/TempDir.h"

namespace velto::platform {
namespace {

// Each family goes both ways, from its word to the enum value and back, so the words and the
// families stay one to one. The lookup is by exact spelling: "Small" with a capital finds nothing,
// and neither does a family the host doesn't have.
TEST(WidgetHost, FamiliesByNameAndSize) {
    struct Case {
        const char* name;
        WidgetFamily family;
        int width, height;
    } cases[] = {{"small", WidgetFamily::systemSmall, 170, 170},
                 {"medium", WidgetFamily::systemMedium, 364, 170},
                 {"large", WidgetFamily::systemLarge, 364, 382}};
    for (const auto& c : cases) {
        EXPECT_EQ(widgetFamilyNamed(c.name), c.family);
        EXPECT_EQ(name(c.family), c.name);
        EXPECT_EQ(widgetSize(c.family).width, c.width);
        EXPECT_EQ(widgetSize(c.family).height, c.height);
    }
    EXPECT_FALSE(widgetFamilyNamed("Small"));
    EXPECT_FALSE(widgetFamilyNamed("extraLarge"));
}

TEST(WidgetHost, KeepsEachWidgetByIdInItsDefaults) {
    MemoryDefaults kept;
    // The host is given no widgets here, yet place takes both kinds: keeping a placement doesn't
    // depend on the kind being one the host offers.
    WidgetHost host({}, kept);
    EXPECT_FALSE(host.placement("w1"));
    ASSERT_TRUE(host.place("w1", {"project-progress", WidgetFamily::systemLarge, "Home/tv-control"}));
    ASSERT_TRUE(host.place("w2", {"plan-limits", WidgetFamily::systemSmall, std::nullopt}));
    // The stored form is one JSON object under the widget's id. Its keys come out in alphabetical
    // order because nlohmann::json sorts them, whatever order they were set in.
    EXPECT_EQ(kept.get("w1")->dump(), R"({"family":"large","kind":"project-progress","project":"Home/tv-control"})");
    EXPECT_EQ(host.placement("w1"), (WidgetHost::Placement{"project-progress", WidgetFamily::systemLarge, "Home/tv-control"}));
    EXPECT_EQ(host.placement("w2"), (WidgetHost::Placement{"plan-limits", WidgetFamily::systemSmall, std::nullopt}));
    // What can't be read is no widget.
    for (const char* junk : {R"("w")", R"({"kind":"plan-limits"})", R"({"kind":"plan-limits","family":"huge"})", R"({"kind":3,"family":"small"})"}) {
        // The junk goes straight into the defaults, past place. It covers a bare string, an object
        // with no family, one with an unknown family and one whose kind is a number; each must
        // read back as no placement, not throw.
        kept.set("bad", nlohmann::json::parse(junk));
        EXPECT_FALSE(host.placement("bad")) << junk;
    }
}

// Shows what it read of its surroundings.
struct Surroundings {
    // Puts three environment values into one line of text, so a test can read back what draw set,
    // as in "small fullColor light". The container background and the address are laid on the text
    // to show what draw does with each.
    ui::Node body(ui::ViewState& state) const {
        const auto& env = state.environment();
        return widgetURL(containerBackground(ui::Text(std::string(name(env.get(widgetFamily))) + " " +
                                                      std::string(name(env.get(widgetRenderingMode))) + " " +
                                                      (env.get(colorScheme) == ColorScheme::dark ? "dark" : "light")),
                                             ui::Colour::white),
                         "velto://page/usage");
    }
};

TEST(WidgetHost, DrawsAnEntryInItsWidgetsSurroundings) {
    HostEntry entry{Date{0}, ui::view(Surroundings{})};
    // The rendering mode and colour scheme are left out here, so this call also pins their
    // defaults, full colour and light. The same entry is drawn again below with both given.
    ui::Node small = WidgetHost::draw(entry, WidgetFamily::systemSmall);
    EXPECT_TRUE(ui::hasText(small, "small fullColor light"));
    ui::Node large = WidgetHost::draw(entry, WidgetFamily::systemLarge, WidgetRenderingMode::accented, ColorScheme::dark);
    EXPECT_TRUE(ui::hasText(large, "large accented dark"));
    // The container background lies behind the margins; the marks stay readable.
    EXPECT_EQ(ui::dump(small),
              "Group\n"
              "  background: Shape shape=rectangle fill=white\n"
              "  Group padding=16 frame=width:170,height:170\n"
              "    Text \"small fullColor light\" view=View mark.containerBackground=\"white\" mark.widgetURL=\"velto://page/usage\"\n");
    // The address was set on the text, two groups down, and is still found when asking from the
    // top of the drawn tree.
    EXPECT_EQ(markOf(small, widgetURLMark), "velto://page/usage");
    EXPECT_EQ(markOf(Link("velto://project/a", ui::Text("a")), linkMark), "velto://project/a");
}

// Runs the host program in this process on two made-up widgets. The defaults belong to the rig and
// each run makes a new host over them, so a placement kept by one run is there for the next.
struct ProgramRig {
    MemoryDefaults kept;
    MainLoop loop;
    int asked = 0;
    bool choicesFail = false;

    std::vector<HostedWidget> bundle() {
        // The two functions set on this widget hold the rig's address, so the rig has to outlive
        // any host made from the bundle. Both add to the same counter, which lets a test show that
        // neither was called.
        HostedWidget picked{"picked", "Picked", "", {WidgetFamily::systemSmall, WidgetFamily::systemLarge}, {}, {}, {}, {}};
        picked.timeline = [this](WidgetRequest) -> asio::awaitable<HostTimeline> {
            ++asked;
            co_return HostTimeline{};
        };
        picked.suggestedEntities = [this]() -> asio::awaitable<Result<std::vector<EntityChoice>, std::string>> {
            ++asked;
            // A string returned here is the error side of the Result; the program prints it as it
            // stands and ends with status 1.
            if (choicesFail) co_return std::string("The hub didn't answer.");
            co_return std::vector<EntityChoice>{{"Home/tv-control", "TV Control"}, {"a", "A"}};
        };
        // This widget is given no suggestedEntities, which is what makes "choices --kind plain"
        // answer that there is nothing to pick. Its families differ from the other widget's so the
        // two refusal sentences differ as well.
        HostedWidget plain{"plain", "Plain", "", {WidgetFamily::systemSmall, WidgetFamily::systemMedium}, {}, {}, {}, {}};
        return {picked, plain};
    }

    struct Ran {
        int status;
        std::string out, err;
    };
    Ran run(std::vector<std::string> args) {
        WidgetHost host(bundle(), kept);
        std::ostringstream out, err;
        int status = runWidgetHost(args, host, loop, out, err);
        return {status, out.str(), err.str()};
    }
};

TEST(WidgetHostProgram, BadCommandLinesSaySoWithoutAskingAnything) {
    ProgramRig rig;
    struct Case {
        std::vector<std::string> args;
        const char* err;  // the start of the one line
    } cases[] = {
        {{}, "Usage: velto-widgets run"},
        {{"draw"}, "Usage: velto-widgets run"},
        {{"run", "--kind", "plain", "--family", "small"}, "Usage: velto-widgets run"},
        {{"run", "--kind", "plain", "--family", "small", "--out"}, "Usage: velto-widgets run"},
        {{"run", "--kind", "plain", "--family", "small", "--out", "/tmp/x", "--colour", "red"}, "Usage: velto-widgets run"},
        {{"run", "--kind", "other", "--family", "small", "--out", "/tmp/x"}, "There is no widget of kind \"other\"."},
        {{"run", "--kind", "plain", "--family", "large", "--out", "/tmp/x"}, "The plain widget comes in small and medium, not \"large\"."},
        {{"run", "--kind", "picked", "--family", "medium", "--out", "/tmp/x"}, "The picked widget comes in small and large, not \"medium\"."},
        {{"choices", "--kind", "plain"}, "The plain widget has nothing to pick."},
    };
    for (const auto& c : cases) {
        auto ran = rig.run(c.args);
        // Status 2 is for a command line that can't be carried out; a choices run whose question
        // fails ends with 1 instead.
        EXPECT_EQ(ran.status, 2) << c.err;
        EXPECT_TRUE(ran.err.starts_with(c.err)) << ran.err;
        // Exactly one newline means the whole complaint is one line, so comparing only its start
        // above can't hide further output.
        EXPECT_EQ(std::count(ran.err.begin(), ran.err.end(), '\n'), 1) << ran.err;
    }
    // Checked once after every case, since the rig and its counter are shared by them all.
    EXPECT_EQ(rig.asked, 0);
}

TEST(WidgetHostProgram, DrawsItsEntriesWithoutADisplay) {
    ProgramRig rig;
    velto::test::TempDir temp;
    const char* display = std::getenv("DISPLAY");
    // Copied before the variable is unset, because the pointer from getenv may no longer hold the
    // old value afterwards.
    const std::string kept = display ? display : "";
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    auto ran = rig.run({"run", "--kind", "picked", "--family", "small", "--widget", "w", "--out", temp.path().string()});
    if (display) ::setenv("DISPLAY", kept.c_str(), 1);
    EXPECT_EQ(ran.status, 0) << ran.err;
    // One question in all: the timeline was asked for and the entity choices weren't. The timeline
    // it got has no entries, and timeline.json is written all the same.
    EXPECT_EQ(rig.asked, 1);
    EXPECT_TRUE(std::filesystem::exists(temp.path() / "timeline.json"));
    // Running with --widget keeps the placement under that id, here "w", in the rig's defaults.
    EXPECT_TRUE(rig.kept.get("w"));
}

TEST(WidgetHostProgram, ChoicesListTheEntitiesOrSayWhyNot) {
    ProgramRig rig;
    // No --kind is given, and the program still comes to the picked widget, the only one here with
    // something to pick. Each line is the entity's id, a tab and its name, in the order they were
    // answered and not sorted.
    auto ran = rig.run({"choices"});
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.out, "Home/tv-control\tTV Control\na\tA\n");
    rig.choicesFail = true;
    ran = rig.run({"choices", "--kind", "picked"});
    EXPECT_EQ(ran.status, 1);
    // A failed question leaves standard output empty, so a reader of the list never takes the
    // error for an entity.
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err, "The hub didn't answer.\n");
}

}  // namespace
}  // namespace velto::platform
