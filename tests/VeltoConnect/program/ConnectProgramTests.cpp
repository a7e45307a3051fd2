// The real velto-connect program under Xvfb, with a temp home (an install root naming a loopback hub's
// port, a connect folder, private runtime and config folders) and an explicit environment with no
// session bus: its pictures, one copy per place, its ending, and input it must shrug off.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <stb/stb_image.h>

#include "Platform/foundation/Date.h"
#include "Platform/foundation/Environment.h"
#include "VeltoConnect/app/OneCopy.h"
#include "tests/fakes/FakeHub.h"
#include "tests/support/TempDir.h"
#include "tests/support/display/XPointer.h"
#include "tests/support/display/XvfbServer.h"

namespace velto::connect {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path program = VELTO_CONNECT_PROGRAM;
const fs::path desktopEntry = VELTO_DESKTOP_ENTRY_FILE;

// The bundle that holds the program: ".../Velto Connect.app".
fs::path bundleOf(const fs::path& executable) { return executable.parent_path().parent_path().parent_path(); }

struct Child {
    pid_t pid = -1;
    fs::path out, err;
    std::optional<int> status;

    // Waits up to `limit` for the program to end; its exit status, or 128 + the signal.
    std::optional<int> wait(std::chrono::milliseconds limit = 60s) {
        if (status) return status;
        const auto until = std::chrono::steady_clock::now() + limit;
        for (;;) {
            int raw = 0;
            pid_t done = ::waitpid(pid, &raw, WNOHANG);
            if (done == pid) {
                status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
                return status;
            }
            if (std::chrono::steady_clock::now() > until) return std::nullopt;
            std::this_thread::sleep_for(20ms);
        }
    }
    bool running() {
        if (status) return false;
        int raw = 0;
        if (::waitpid(pid, &raw, WNOHANG) != pid) return true;
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        return false;
    }
    std::string output() const { return velto::test::readWholeFile(out); }
    std::string errors() const { return velto::test::readWholeFile(err); }
    ~Child() {
        if (pid > 0 && !status) {
            ::kill(pid, SIGKILL);
            wait(10s);
        }
    }
};

struct ConnectProgram : ::testing::Test {
    velto::test::TempDir temp;
    velto::test::FakeHub hub;
    const velto::test::XvfbServer& server = velto::test::sharedXvfb();
    platform::Environment environment;
    int runs = 0;

    fs::path home() const { return temp / "home"; }
    fs::path runtime() const { return temp / "run"; }
    fs::path connect() const { return home() / ".velto/run/connect"; }

    void SetUp() override {
        if (!server.running()) GTEST_SKIP() << "No X server for drawing windows: " << server.problem();
        fs::create_directories(runtime());
        ::chmod(runtime().c_str(), 0700);
        fs::create_directories(temp / "config");
        fs::create_directories(temp / "tmp");
        fs::create_directories(connect());
        temp.write("home/.velto/install.json", "{\"port\":" + std::to_string(hub.port()) + "}");
        environment = {{"HOME", home().string()},
                       {"PATH", "/usr/bin:/bin"},
                       {"XDG_RUNTIME_DIR", runtime().string()},
                       {"XDG_CONFIG_HOME", (temp / "config").string()},
                       {"XDG_DATA_HOME", (temp / "data").string()},
                       {"TMPDIR", (temp / "tmp").string()},
                       {"DISPLAY", server.display()}};
        if (const char* asan = std::getenv("ASAN_OPTIONS")) environment["ASAN_OPTIONS"] = asan;
        writeFolder();
    }

    static std::string stamp(double fromNow) {
        return platform::iso8601::writeMillis(platform::Date::now() + platform::Duration(fromNow));
    }

    // An online computer whose Claude account has used 82% of its five-hour limit.
    void writeFolder() {
        temp.write("home/.velto/run/connect/state.json",
                   "{\"at\":\"" + stamp(3) + "\",\"machine\":\"Studio Mac\",\"hub\":\"" + hub.address() +
                       "\",\"connection\":\"connected\",\"lastContact\":\"" + stamp(-5) +
                       "\",\"running\":[],\"bots\":[{\"id\":\"claude\",\"name\":\"Claude\",\"proof\":\"yes\",\"installed\":\"yes\","
                       "\"signedIn\":\"yes\",\"own\":{\"state\":\"ready\"}}],\"features\":[]}");
        temp.write("home/.velto/run/connect/usage.json",
                   "{\"accounts\":[{\"bot\":\"claude\",\"readAt\":\"" + stamp(-30) +
                       "\",\"limits\":[{\"id\":\"five_hour\",\"label\":\"5 hours\",\"usedPercent\":82,\"resetsAt\":\"" +
                       stamp(4000) + "\"}]}]}");
    }

    std::unique_ptr<Child> start(const fs::path& executable, std::vector<std::string> arguments,
                                 const platform::Environment& env) {
        auto child = std::make_unique<Child>();
        const int n = ++runs;
        child->out = temp / ("out-" + std::to_string(n));
        child->err = temp / ("err-" + std::to_string(n));
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, child->out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, child->err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        arguments.insert(arguments.begin(), executable.string());
        std::vector<char*> argv;
        for (auto& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> texts = platform::environmentStrings(env);
        std::vector<char*> envp;
        for (auto& t : texts) envp.push_back(t.data());
        envp.push_back(nullptr);
        EXPECT_EQ(::posix_spawn(&child->pid, executable.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        return child;
    }

    // The sockets of the copies holding a place in the runtime folder.
    std::vector<fs::path> sockets() const {
        std::vector<fs::path> out;
        for (const auto& entry : fs::directory_iterator(runtime()))
            if (entry.path().extension() == ".sock") out.push_back(entry.path());
        return out;
    }
    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 60s) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }
    fs::path socketOf(const fs::path& bundle) const {
        return runtime() / ("velto-connect-" + OneCopy::placeKey(bundle) + ".sock");
    }
    // The titles of the windows shown on the display now.
    std::vector<std::string> titles() {
        velto::test::XPointer x(server.display());
        std::vector<std::string> out;
        for (const auto& w : x.shown()) out.push_back(w.title);
        return out;
    }
    bool shows(const std::string& titleStart) {
        for (const auto& t : titles())
            if (t.starts_with(titleStart)) return true;
        return false;
    }
    // Ends a copy as the system would and waits for it.
    void end(Child& child) {
        ASSERT_EQ(::kill(child.pid, SIGTERM), 0);
        EXPECT_EQ(child.wait(), 0) << child.errors();
    }
};

// How many distinct colours a PNG holds; 0 when it can't be read.
std::size_t coloursIn(const fs::path& png, int* width = nullptr) {
    int w = 0, h = 0, channels = 0;
    unsigned char* data = stbi_load(png.c_str(), &w, &h, &channels, 4);
    if (!data) return 0;
    std::set<std::uint32_t> seen;
    for (int i = 0; i < w * h && seen.size() < 64; ++i) {
        std::uint32_t c;
        std::memcpy(&c, data + 4 * i, 4);
        seen.insert(c);
    }
    stbi_image_free(data);
    if (width) *width = w;
    return seen.size();
}

TEST_F(ConnectProgram, PicturesTheWindowTheLaunchOpens) {
    struct Case {
        std::optional<std::string> open;
        std::string file;
        std::vector<std::string> shown;
        std::vector<std::string> absent;
        int width;
    };
    const Case cases[] = {
        {std::nullopt, "panel.png", {"MenuBarLabel", "5-hour limit 82% used", "Studio Mac", "1 of 1 signed in"}, {"AwayPane"}, 320},
        {"away", "away.png", {"AwayPane", "Away from home"}, {"MenuBarLabel"}, 480},
        {"Away", "other.png", {"MenuBarLabel"}, {"AwayPane"}, 320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto env = environment;
        env["VELTO_BOT_DESKTOP"] = "1";
        if (c.open) env["VELTO_TEST_OPEN"] = *c.open;
        const fs::path png = temp / c.file;
        auto child = start(program, {"--picture", png.string()}, env);
        ASSERT_EQ(child->wait(), 0) << child->errors();
        EXPECT_EQ(child->output(), png.string() + "\n");
        int width = 0;
        EXPECT_GT(coloursIn(png, &width), 4u) << "a blank picture";
        EXPECT_EQ(width, c.width);
        const std::string tree = velto::test::readWholeFile(fs::path(png).replace_extension(".txt"));
        for (const auto& text : c.shown) EXPECT_NE(tree.find(text), std::string::npos) << text << "\n" << tree;
        for (const auto& text : c.absent) EXPECT_EQ(tree.find(text), std::string::npos) << text;
    }
}

TEST_F(ConnectProgram, OneCopyPerPlaceUntilTheFirstEnds) {
    auto first = start(program, {}, environment);
    const fs::path socket = socketOf(bundleOf(program));
    ASSERT_TRUE(waitFor([&] { return fs::exists(socket) || !first->running(); })) << first->errors();
    ASSERT_TRUE(first->running()) << first->errors();
    const std::string line = "Another process of this app (pid " + std::to_string(first->pid) +
                             ") was already running from here, so this one quit.";

    // A stranger's words and an endless message change nothing.
    for (const std::string& bytes : {std::string("rm -rf /\n\0\xff panel\n", 17), std::string(2 << 20, 'x')}) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, socket.c_str());
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        ::close(fd);
    }

    // The same place, by its path and through a link; an address of another scheme goes along unread.
    ASSERT_TRUE(waitFor([&] { return shows("Velto Connect"); })) << ::testing::PrintToString(titles());
    fs::create_directory_symlink(bundleOf(program), temp / "Linked.app");
    for (const fs::path& again : {program, temp / "Linked.app/Contents/MacOS/Velto Connect"}) {
        SCOPED_TRACE(again.string());
        auto second = start(again, {"https://velto-connect/away"}, environment);
        ASSERT_EQ(second->wait(), 0) << second->errors();
        EXPECT_NE(second->errors().find(line), std::string::npos) << second->errors();
    }
    EXPECT_TRUE(first->running());
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(shows("Away from home"));

    // An address of the application's own scheme is acted on by the copy that runs.
    auto asking = start(program, {"velto-connect://away"}, environment);
    ASSERT_EQ(asking->wait(), 0) << asking->errors();
    EXPECT_NE(asking->errors().find(line), std::string::npos) << asking->errors();
    EXPECT_TRUE(waitFor([&] { return shows("Away from home"); }, 20s)) << ::testing::PrintToString(titles());
    EXPECT_TRUE(first->running());

    // A copy of the application elsewhere is another place, and runs beside it.
    const fs::path copy = temp / "Copy/Velto Connect.app";
    fs::create_directories(copy.parent_path());
    // Only the path counts, so hard links stand in for copies where the file system allows them.
    std::error_code linked;
    fs::copy(bundleOf(program), copy, fs::copy_options::recursive | fs::copy_options::create_hard_links, linked);
    if (linked) fs::copy(bundleOf(program), copy, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    auto other = start(copy / "Contents/MacOS/Velto Connect", {}, environment);
    ASSERT_TRUE(waitFor([&] { return fs::exists(socketOf(copy)) || !other->running(); })) << other->errors();
    EXPECT_TRUE(other->running()) << other->errors();

    for (Child* child : {other.get(), first.get()}) {
        ASSERT_EQ(::kill(child->pid, SIGTERM), 0);
        EXPECT_EQ(child->wait(), 0) << child->errors();
    }
    EXPECT_TRUE(sockets().empty());
}

TEST_F(ConnectProgram, ItsWindowsCarryAFixedClassName) {
    const fs::path xdotool = "/usr/bin/xdotool";
    if (!fs::exists(xdotool)) GTEST_SKIP() << "xdotool isn't installed";
    auto child = start(program, {}, environment);
    // The class names the program, whatever its panel's title says.
    const fs::path found = temp / "found";
    const std::string search = "DISPLAY=" + server.display() + " " + xdotool.string() + " search --class '^velto-connect$' > " +
                               found.string() + " 2>/dev/null";
    EXPECT_TRUE(waitFor([&] { return std::system(search.c_str()) == 0 && !velto::test::readWholeFile(found).empty(); }, 30s))
        << child->errors();
    ASSERT_EQ(::kill(child->pid, SIGTERM), 0);
    EXPECT_EQ(child->wait(), 0) << child->errors();
}

// xdotool's answer to `arguments` on the test's display, its standard output.
std::string xdotoolSays(const velto::test::XvfbServer& server, const fs::path& scratch, const std::string& arguments) {
    const std::string command =
        "DISPLAY=" + server.display() + " /usr/bin/xdotool " + arguments + " > " + scratch.string() + " 2>/dev/null";
    if (std::system(command.c_str()) != 0) return "";
    return velto::test::readWholeFile(scratch);
}

TEST_F(ConnectProgram, AQuickClickOpensAFoldAtOnceTheWindowFitsItAndARebuildKeepsIt) {
    if (!fs::exists("/usr/bin/xdotool")) GTEST_SKIP() << "xdotool isn't installed";
    // Where the first fold ("Providers") lies: the first line of text under the wide blue button, in the
    // panel's own picture of the same state.
    const fs::path png = temp / "first.png";
    auto pictured = environment;
    pictured["VELTO_BOT_DESKTOP"] = "1";
    ASSERT_EQ(start(program, {"--picture", png.string()}, pictured)->wait(), 0);
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(png.c_str(), &w, &h, &channels, 4);
    ASSERT_TRUE(pixels);
    auto at = [&](int x, int y) { return pixels + 4 * (y * w + x); };
    int y = 0;
    while (y < h && !(at(w / 2, y)[2] > 200 && at(w / 2, y)[0] < 60)) ++y;
    while (y < h && at(w / 2, y)[2] > 200 && at(w / 2, y)[0] < 60) ++y;
    // Past the button's edge and shadow to the plain panel.
    auto plainRow = [&](int row) {
        for (int x = 16; x < 60; ++x)
            if (at(x, row)[0] < 200) return false;
        return true;
    };
    while (y < h && !plainRow(y)) ++y;
    int fold = -1;
    for (; y < h && fold < 0; ++y)
        for (int x = 16; x < 60; ++x)
            if (at(x, y)[0] < 110) fold = y + 5;
    stbi_image_free(pixels);
    ASSERT_GT(fold, 0) << "no line under the button";

    auto child = start(program, {}, environment);
    const fs::path scratch = temp / "xdotool";
    std::string id;
    ASSERT_TRUE(waitFor(
        [&] {
            std::istringstream found(xdotoolSays(server, scratch, "search --onlyvisible --class '^velto-connect$'"));
            return static_cast<bool>(found >> id);
        },
        30s))
        << child->errors();
    auto height = [&] {
        std::istringstream shell(xdotoolSays(server, scratch, "getwindowgeometry --shell " + id));
        for (std::string line; std::getline(shell, line);)
            if (line.rfind("HEIGHT=", 0) == 0) return std::atoi(line.c_str() + 7);
        return -1;
    };
    int closed = -1;
    // Settled: the same height twice in a row.
    ASSERT_TRUE(waitFor([&] {
        int now = height();
        std::this_thread::sleep_for(200ms);
        closed = height();
        return now > 0 && now == closed;
    }, 20s));
    // Press and release back to back, within a millisecond: the fold opens, and the window grows to it, at once.
    xdotoolSays(server, scratch, "mousemove --window " + id + " 40 " + std::to_string(fold) + " mousedown 1 mouseup 1");
    EXPECT_TRUE(waitFor([&] { return height() > closed; }, 2s)) << "the click waited for something else: at " << fold << " in " << id << ", " << closed << " high";
    const int open = height();
    // A change in the connect folder rebuilds the panel; the fold stays open.
    writeFolder();
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(height(), open);
    ASSERT_EQ(::kill(child->pid, SIGTERM), 0);
    EXPECT_EQ(child->wait(), 0) << child->errors();
}

TEST_F(ConnectProgram, OnTheTestDesktopASecondStartHandsOverToo) {
    auto env = environment;
    env["VELTO_BOT_DESKTOP"] = "1";
    env["VELTO_TEST_OPEN"] = "panel";
    auto first = start(program, {}, env);
    ASSERT_TRUE(waitFor([&] { return fs::exists(socketOf(bundleOf(program))) || !first->running(); })) << first->errors();
    ASSERT_TRUE(first->running()) << first->errors();
    auto second = start(program, {"--show-panel"}, env);
    ASSERT_EQ(second->wait(), 0) << second->errors();
    EXPECT_NE(second->errors().find("Another process of this app (pid " + std::to_string(first->pid) + ")"), std::string::npos)
        << second->errors();
    EXPECT_EQ(sockets().size(), 1u);
    EXPECT_TRUE(first->running());
    end(*first);
    EXPECT_TRUE(sockets().empty());
}

TEST_F(ConnectProgram, AnAddressGivenAtFirstLaunchOpensItsWindow) {
    const struct {
        std::string address;
        std::string window;
    } cases[] = {{"velto-connect://away", "Away from home"}, {"velto-connect:start", "Add this Mac"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        auto child = start(program, {c.address}, environment);
        EXPECT_TRUE(waitFor([&] { return shows(c.window) || !child->running(); }, 30s)) << ::testing::PrintToString(titles());
        EXPECT_TRUE(child->running()) << child->errors();
        // It stands alone: the launch's other windows closed.
        EXPECT_EQ(titles(), std::vector<std::string>{c.window});
        end(*child);
    }
}

TEST_F(ConnectProgram, ABrokenNotesFileFallsBackToItsDefaults) {
    temp.write("home/.velto/run/connect/app.json", "{\"welcomed\": tru");
    const std::string state = velto::test::readWholeFile(connect() / "state.json");
    const fs::path png = temp / "panel.png";
    auto child = start(program, {"--picture", png.string(), "other-scheme://panel"}, environment);
    ASSERT_EQ(child->wait(), 0) << child->errors();
    EXPECT_GT(coloursIn(png), 4u);
    EXPECT_EQ(velto::test::readWholeFile(connect() / "state.json"), state);
    EXPECT_NE(velto::test::readWholeFile(fs::path(png).replace_extension(".txt")).find("Studio Mac"), std::string::npos);
    // The program held its place only while it ran.
    EXPECT_TRUE(sockets().empty());
}

TEST(ConnectDesktopEntry, HandsTheSchemesAddressesToTheInstalledProgram) {
    const std::string entry = velto::test::readWholeFile(desktopEntry);
    EXPECT_NE(entry.find("\nMimeType=x-scheme-handler/velto-connect;\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("Velto Connect.app/Contents/MacOS/Velto Connect\" %u\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nExec=\""), std::string::npos) << entry;
}

}  // namespace
}  // namespace velto::connect
