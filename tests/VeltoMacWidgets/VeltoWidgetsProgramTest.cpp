// The real velto-widgets program, run from inside its .appex against the fake hub, under the shared X server,
// with a temporary VELTO_ROOT, config folder and home.

#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <algorithm>
#include <future>
#include <regex>
#include <set>

#include <nlohmann/json.hpp>

#include "Platform/dispatch/ChildProcess.h"
#include "Platform/foundation/Date.h"
#include "VeltoKit/status/WidgetKind.h"
#include "tests/fakes/FakeHub.h"
#include "tests/support/TempDir.h"
#include "tests/support/display/XvfbServer.h"

#ifndef VELTO_WIDGETS_PROGRAM
#error "VELTO_WIDGETS_PROGRAM names the program under test"
#endif

namespace velto::test {
namespace {

constexpr const char* key = "vk_widget_program_key";

struct Ran {
    int status = 0;
    std::string output;
};

class WidgetsProgram : public ::testing::Test {
protected:
    TempDir dir;
    FakeHub hub;
    bool namedRoot = true;  // false: the Velto is found from HOME alone
    platform::Environment extra;  // set on top of the run's own

    void SetUp() override {
        if (!sharedXvfb().running()) GTEST_SKIP() << sharedXvfb().problem();
        dir.write("root/install.json", R"({"port":)" + std::to_string(hub.port()) + "}");
        dir.write("root/keys/app", std::string(key) + "\n");
        std::filesystem::create_directories(dir / "home");
        std::filesystem::create_directories(dir / "config");
    }

    platform::Environment environment(bool display = true) const {
        platform::Environment env{{"HOME", (dir / "home").string()},
                                  {"XDG_CONFIG_HOME", (dir / "config").string()},
                                  {"PATH", "/usr/bin:/bin"}};
        if (namedRoot) env["VELTO_ROOT"] = (dir / "root").string();
        if (display) env["DISPLAY"] = sharedXvfb().display();
        for (const auto& [name, value] : extra) env[name] = value;
        return env;
    }

    // Standard output, and with `errors` standard error too.
    Ran run(const std::vector<std::string>& args, bool errors = false, bool display = true) const {
        platform::LaunchOptions launch{VELTO_WIDGETS_PROGRAM, args, environment(display)};
        launch.errors = errors;
        launch.limit = platform::Duration(120);
        auto r = platform::runAndWait(launch, std::string());
        return Ran{r.status, r.output};
    }

    Ran draw(const std::string& kind, const std::string& family, const std::string& out, std::vector<std::string> more = {}) const {
        std::vector<std::string> args{"run", "--kind", kind, "--family", family, "--out", (dir / out).string()};
        args.insert(args.end(), more.begin(), more.end());
        return run(args, true);
    }

    nlohmann::json timeline(const std::string& out) const {
        return nlohmann::json::parse(readWholeFile(dir / out / "timeline.json"));
    }
    std::string dumpOf(const std::string& out, const nlohmann::json& entry) const {
        return readWholeFile(dir / out / entry["dump"].get<std::string>());
    }

    // Checks the PNG's size in pixels (at `scale` times the points) and that something was drawn on it.
    void expectDrawn(const std::string& out, const nlohmann::json& entry, int width, int height, int scale = 2) const {
        const auto path = dir / out / entry["png"].get<std::string>();
        int w = 0, h = 0, channels = 0;
        unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
        ASSERT_TRUE(pixels) << path;
        EXPECT_EQ(w, width * scale);
        EXPECT_EQ(h, height * scale);
        std::set<std::uint32_t> colours;
        for (int i = 0; i < w * h && colours.size() < 32; i += 5)
            colours.insert((pixels[i * 4] << 16) | (pixels[i * 4 + 1] << 8) | pixels[i * 4 + 2]);
        stbi_image_free(pixels);
        EXPECT_GT(colours.size(), 8u) << path << " looks blank";
    }
};

double seconds(const nlohmann::json& iso) { return platform::iso8601::withFraction(iso.get<std::string>())->sinceReference; }

TEST_F(WidgetsProgram, PlanLimitsSmallAndMedium) {
    for (auto [family, width, height] : {std::tuple{"small", 170, 170}, {"medium", 364, 170}}) {
        auto ran = draw("plan-limits", family, family);
        ASSERT_EQ(ran.status, 0) << ran.output;
        auto t = timeline(family);
        const auto& entries = t["entries"];
        ASSERT_EQ(entries.size(), 13u);
        for (std::size_t i = 1; i < entries.size(); ++i)
            EXPECT_NEAR(seconds(entries[i]["date"]) - seconds(entries[i - 1]["date"]), 900, 0.001);
        EXPECT_NEAR(seconds(t["reload"]) - seconds(entries[0]["date"]), 900, 5);
        for (const auto& e : entries) EXPECT_EQ(e["url"], "velto://page/usage");
        expectDrawn(family, entries[0], width, height);
        expectDrawn(family, entries[12], width, height);
        // Fresh first, then the same read with its age, stale from 2700 s on.
        const std::string first = dumpOf(family, entries[0]), last = dumpOf(family, entries[12]);
        EXPECT_NE(first.find("\"42%\""), std::string::npos) << first;
        EXPECT_NE(first.find("\"76%\""), std::string::npos);
        EXPECT_EQ(first.find("view=AgoText"), std::string::npos);
        EXPECT_NE(last.find("\"3h ago\""), std::string::npos) << last;
    }
    EXPECT_EQ(hub.seen("/api/v1/actions/usage.read").size(), 2u);
    EXPECT_EQ(hub.seen("/api/v1/actions/usage.read").front().header("Authorization"), std::string("Bearer ") + key);
    // The good read was saved in the extension's own domain.
    auto saved = nlohmann::json::parse(readWholeFile(dir / "config/velto/defaults/com.kestrelby.velto.mac.widgets.json"));
    EXPECT_TRUE(saved.contains(kit::WidgetKind::cacheName("limits", key)));
}

// Under a German locale the English words carry English ages.
TEST_F(WidgetsProgram, UnderAnotherLanguagesLocaleTheAgesAreEnglish) {
    extra = {{"LANG", "de_DE.UTF-8"}, {"TZ", "UTC"}};
    auto ran = draw("plan-limits", "small", "small");
    ASSERT_EQ(ran.status, 0) << ran.output;
    const std::string last = dumpOf("small", timeline("small")["entries"][12]);
    // English as the region writes it: "3 hr ago" here, "3h ago" in the United States.
    EXPECT_TRUE(std::regex_search(last, std::regex("\"3 ?h[a-z]* ago\""))) << last;
    EXPECT_EQ(last.find("vor "), std::string::npos) << last;
}

TEST_F(WidgetsProgram, PicturesAreDrawnAtTwicePointsOrAtADesktopScaleAboveIt) {
    const struct {
        const char* gdk;
        int scale;
    } cases[] = {{"1", 2}, {"2", 2}, {"3", 3}, {"many", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gdk);
        extra = {{"GDK_SCALE", c.gdk}};
        const std::string out = std::string("scaled-") + c.gdk;
        auto ran = draw("plan-limits", "small", out, {"--preview"});
        ASSERT_EQ(ran.status, 0) << ran.output;
        expectDrawn(out, timeline(out)["entries"][0], 170, 170, c.scale);
    }
}

TEST_F(WidgetsProgram, ProjectProgressInEveryFamilyAndAKeptProject) {
    for (auto [family, width, height] : {std::tuple{"small", 170, 170}, {"medium", 364, 170}, {"large", 364, 382}}) {
        auto ran = draw("project-progress", family, family);
        ASSERT_EQ(ran.status, 0) << ran.output;
        auto t = timeline(family);
        ASSERT_EQ(t["entries"].size(), 13u);
        expectDrawn(family, t["entries"][0], width, height);
    }
    EXPECT_EQ(timeline("small")["entries"][0]["url"], "velto://project/Money%2Ffinance");
    EXPECT_EQ(timeline("large")["entries"][0]["links"].size(), 3u);

    // The project picked for a widget stays with it.
    ASSERT_EQ(draw("project-progress", "small", "picked", {"--widget", "w1", "--project", "Home/tv-control"}).status, 0);
    ASSERT_EQ(draw("project-progress", "small", "again", {"--widget", "w1"}).status, 0);
    EXPECT_EQ(timeline("again")["project"], "Home/tv-control");
    EXPECT_NE(dumpOf("again", timeline("again")["entries"][0]).find("\"9 of 9\""), std::string::npos);
    auto kept = nlohmann::json::parse(readWholeFile(dir / "config/velto/defaults/velto-widgets.json"));
    EXPECT_EQ(kept["w1"], nlohmann::json::parse(R"({"kind":"project-progress","family":"small","project":"Home/tv-control"})"));
    // Another widget has its own.
    ASSERT_EQ(draw("project-progress", "small", "other", {"--widget", "w2"}).status, 0);
    EXPECT_TRUE(timeline("other")["project"].is_null());
}

TEST_F(WidgetsProgram, APreviewSendsNothing) {
    auto ran = draw("project-progress", "medium", "preview", {"--preview"});
    ASSERT_EQ(ran.status, 0) << ran.output;
    auto t = timeline("preview");
    ASSERT_EQ(t["entries"].size(), 1u);
    EXPECT_NE(dumpOf("preview", t["entries"][0]).find("\"TV Control\""), std::string::npos);
    EXPECT_TRUE(hub.seen().empty());
}

TEST_F(WidgetsProgram, ChoicesAndCommandLineMistakes) {
    auto choices = run({"choices"});
    EXPECT_EQ(choices.status, 0);
    EXPECT_EQ(choices.output, "Money/finance\tFinance\nWork/velto\tVelto\nHome/tv-control\tTV Control\n");

    auto lacking = draw("plan-limits", "large", "x");
    EXPECT_EQ(lacking.status, 2);
    EXPECT_EQ(lacking.output, "The plan-limits widget comes in small and medium, not \"large\".\n");
    // No display is needed: the pictures are drawn into images.
    auto noDisplay = run({"run", "--kind", "plan-limits", "--family", "small", "--out", (dir / "y").string()}, true, false);
    EXPECT_EQ(noDisplay.status, 0) << noDisplay.output;
    EXPECT_TRUE(std::filesystem::exists(dir / "y" / "entry-00.png"));
    EXPECT_FALSE(hub.seen("/api/v1/actions/usage.read").empty());
}

// Run by hand over a home given by HOME, as the application is: the Velto installed in that home, not in
// the account's own.
TEST_F(WidgetsProgram, TheHomeGivenByHomeHoldsTheVelto) {
    namedRoot = false;
    dir.write("home/.velto/install.json", R"({"port":)" + std::to_string(hub.port()) + "}");
    dir.write("home/.velto/keys/app", std::string(key) + "\n");
    auto choices = run({"choices"}, true);
    EXPECT_EQ(choices.status, 0) << choices.output;
    EXPECT_EQ(choices.output, "Money/finance\tFinance\nWork/velto\tVelto\nHome/tv-control\tTV Control\n");
    auto ran = draw("plan-limits", "small", "by-home");
    ASSERT_EQ(ran.status, 0) << ran.output;
    EXPECT_NE(dumpOf("by-home", timeline("by-home")["entries"][0]).find("\"42%\""), std::string::npos);
}

TEST_F(WidgetsProgram, BadInstallsAndAnswers) {
    auto messageOf = [&](const std::string& out) {
        auto ran = draw("plan-limits", "medium", out);
        EXPECT_EQ(ran.status, 0) << ran.output;
        return dumpOf(out, timeline(out)["entries"][0]);
    };
    // Not JSON, or a port out of range: the standard port, where no hub answers here.
    for (const char* install : {"not json", R"({"port":70000})"}) {
        dir.write("root/install.json", install);
        std::string dump = messageOf("bad-install");
        EXPECT_TRUE(hub.seen().empty()) << install;
        EXPECT_EQ(dump.find("\"42%\""), std::string::npos) << install;
        std::filesystem::remove_all(dir / "bad-install");
    }
    dir.write("root/install.json", R"({"port":)" + std::to_string(hub.port()) + "}");

    // A key without its prefix: no hub the widget can use, and the picker says so; nothing was asked.
    dir.write("root/keys/app", "widget_program_key\n");
    EXPECT_NE(messageOf("no-key").find("The widget can't find a Velto on this computer"), std::string::npos);
    auto choices = run({"choices"}, true);
    EXPECT_EQ(choices.status, 1);
    EXPECT_EQ(choices.output, "The widget can't find a Velto on this computer\n");
    EXPECT_TRUE(hub.seen("/api/v1/actions/usage.read").empty());
    // No hub installed at all: none is found.
    std::filesystem::rename(dir / "root/install.json", dir / "root/install.json.away");
    EXPECT_NE(messageOf("no-hub").find("The widget can't find a Velto on this computer"), std::string::npos);
    choices = run({"choices"}, true);
    EXPECT_EQ(choices.status, 1);
    EXPECT_EQ(choices.output, "The widget can't find a Velto on this computer\n");
    std::filesystem::rename(dir / "root/install.json.away", dir / "root/install.json");
    dir.write("root/keys/app", std::string(key) + "\n");

    // A good read, then a page that isn't the reply: the saved copy, shown as stale.
    ASSERT_NE(messageOf("good").find("\"42%\""), std::string::npos);
    hub.reply("POST", "/api/v1/actions/usage.read", 200, "<html>hub page</html>");
    std::string saved = messageOf("saved");
    EXPECT_NE(saved.find("\"42%\""), std::string::npos);

    // A saved project copy with a busy word this build doesn't know is no copy.
    const auto domain = dir / "config/velto/defaults/com.kestrelby.velto.mac.widgets.json";
    auto values = nlohmann::json::parse(readWholeFile(domain));
    values[kit::WidgetKind::cacheName("projects", key)] = nlohmann::json::parse(
        R"({"value":[{"id":"a","name":"A","done":1,"total":2,"busy":"sleeping"}],"at":800000000})").dump();
    dir.write("config/velto/defaults/com.kestrelby.velto.mac.widgets.json", values.dump());
    hub.reply("POST", "/api/v1/actions/plan.overview", 503, R"({"error":"Starting up."})");
    auto ran = draw("project-progress", "small", "sleeping");
    ASSERT_EQ(ran.status, 0) << ran.output;
    std::string dump = dumpOf("sleeping", timeline("sleeping")["entries"][0]);
    EXPECT_EQ(dump.find("\"A\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"PROJECTS\""), std::string::npos);
}

}  // namespace
}  // namespace velto::test
