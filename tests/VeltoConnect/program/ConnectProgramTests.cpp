// The real velto-connect program under Xvfb, with a temp home (an install root naming a loopback hub's
// port, a connect folder, private runtime and config folders) and an explicit environment with no
// session bus (the tray tests give one of their own): its pictures, one copy per place, its ending, its tray item,
// and input it must shrug off.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <cairo.h>
#include <stb/stb_image.h>
#include <systemd/sd-bus.h>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/foundation/Date.h"
#include "Platform/foundation/Environment.h"
#include "VeltoConnect/app/OneCopy.h"
#include "tests/fakes/FakeHub.h"
#include "tests/support/TempDir.h"
#include "tests/support/bus/BusPeer.h"
#include "tests/support/bus/PrivateBus.h"
#include "tests/support/bus/TestWatcher.h"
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
    std::optional<int> wait(std::chrono::milliseconds limit = 180s) {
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
    // A run ends only once what it started has: a copy killed here is waited for whatever the load.
    ~Child() {
        if (pid > 0 && !status) {
            ::kill(pid, SIGKILL);
            int raw = 0;
            while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
            }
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

    int used = 82;
    std::chrono::steady_clock::time_point written;

    // An online computer whose Claude account has used `used`% of its five-hour limit.
    void writeFolder(int percent = 82) {
        used = percent;
        written = std::chrono::steady_clock::now();
        temp.write("home/.velto/run/connect/state.json",
                   "{\"at\":\"" + stamp(3) + "\",\"machine\":\"Studio Mac\",\"hub\":\"" + hub.address() +
                       "\",\"connection\":\"connected\",\"lastContact\":\"" + stamp(-5) +
                       "\",\"running\":[],\"bots\":[{\"id\":\"claude\",\"name\":\"Claude\",\"proof\":\"yes\",\"installed\":\"yes\","
                       "\"signedIn\":\"yes\",\"own\":{\"state\":\"ready\"}}],\"features\":[]}");
        temp.write("home/.velto/run/connect/usage.json",
                   "{\"accounts\":[{\"bot\":\"claude\",\"readAt\":\"" + stamp(-30) +
                       "\",\"limits\":[{\"id\":\"five_hour\",\"label\":\"5 hours\",\"usedPercent\":" + std::to_string(used) +
                       ",\"resetsAt\":\"" +
                       stamp(4000) + "\"}]}]}");
    }

    // The window manager of the tests that need one, started on `display` with a home and settings of the
    // test's own.
    static inline const fs::path windowManager{"/usr/bin/openbox"};
    std::unique_ptr<Child> startWindowManager(const std::string& display) {
        return start(windowManager, {"--sm-disable"},
                     {{"HOME", home().string()}, {"PATH", "/usr/bin:/bin"}, {"XDG_CONFIG_HOME", (temp / "config").string()},
                      {"DISPLAY", display}});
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
            // The helper rewrites its state as it runs; a state left alone for half a minute reads as a
            // stopped helper, which a busy machine reaches within one wait.
            if (std::chrono::steady_clock::now() - written > 10s) writeFolder(used);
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
    // Starts a copy that writes its panel's picture to `png` (and its tree beside it) and ends, with the
    // stand-in desktop's tools; `open` names the window to picture instead of the panel.
    std::unique_ptr<Child> picture(const fs::path& png, std::optional<std::string> open = std::nullopt) {
        auto env = environment;
        env["VELTO_BOT_DESKTOP"] = "1";
        if (open) env["VELTO_TEST_OPEN"] = *open;
        return start(program, {"--picture", png.string()}, env);
    }
    // Drags the window's frame from a point of it (its pixels) by (dx, dy), as a person does, until it
    // stands where `there` says, trying again while the window manager missed a drag (a few times).
    bool dragged(velto::test::XPointer& x, const velto::test::ShownWindow& window, int px, int py, int dx, int dy,
                 const std::function<bool(const velto::test::ShownWindow&)>& there) {
        for (int tries = 0; tries < 5; ++tries) {
            const auto frame = x.frame(window);
            if (!frame) return false;
            if (!x.drag(*frame, px, py, dx, dy)) return false;
            if (waitFor([&] {
                    const auto now = x.frame(window);
                    return now && there(*now);
                }, 3s))
                return true;
        }
        return false;
    }
    // Ends a copy as the system would and waits for it.
    void end(Child& child) {
        ASSERT_EQ(::kill(child.pid, SIGTERM), 0);
        EXPECT_EQ(child.wait(), 0) << child.errors();
    }
};

// How many distinct colours a PNG holds; 0 when it can't be read.
std::size_t coloursIn(const fs::path& png, int* width = nullptr, int* height = nullptr) {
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
    if (height) *height = h;
    return seen.size();
}

TEST_F(ConnectProgram, PicturesTheWindowTheLaunchOpens) {
    struct Case {
        std::optional<std::string> open;
        std::string file;
        std::vector<std::string> shown;
        std::vector<std::string> absent;
        int width;
        // The most the window is high: as tall as what it shows.
        int height = 1600;
    };
    const Case cases[] = {
        {std::nullopt, "panel.png", {"MenuBarLabel", "5-hour limit 82% used", "Studio Mac", "1 of 1 signed in"}, {"AwayPane"}, 320},
        // Here it has only a few lines to show: no set-up tool to ask.
        {"away", "away.png", {"AwayPane", "Away from home"}, {"MenuBarLabel"}, 480, 400},
        {"Away", "other.png", {"MenuBarLabel"}, {"AwayPane"}, 320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path png = temp / c.file;
        auto child = picture(png, c.open);
        ASSERT_EQ(child->wait(), 0) << child->errors();
        EXPECT_EQ(child->output(), png.string() + "\n");
        int width = 0, height = 0;
        EXPECT_GT(coloursIn(png, &width, &height), 4u) << "a blank picture";
        EXPECT_EQ(width, c.width);
        EXPECT_LE(height, c.height);
        const std::string tree = velto::test::readWholeFile(fs::path(png).replace_extension(".txt"));
        for (const auto& text : c.shown) EXPECT_NE(tree.find(text), std::string::npos) << text << "\n" << tree;
        for (const auto& text : c.absent) EXPECT_EQ(tree.find(text), std::string::npos) << text;
    }
}

// Odd values from the connect folder keep the panel's shape: a five-hour share of 1e308 shows as 999% in
// the label beside the mark and in the window's title, and a computer's name with line breaks stays on
// the header's one line, so the panel is as tall as it is with ordinary values.
TEST_F(ConnectProgram, OddValuesFromTheFolderKeepThePanelsShape) {
    const fs::path plain = temp / "plain.png", odd = temp / "odd.png";
    ASSERT_EQ(picture(plain)->wait(), 0);
    auto replaced = [this](const std::string& file, const std::string& from, const std::string& to) {
        std::string bytes = velto::test::readWholeFile(connect() / file);
        const auto at = bytes.find(from);
        ASSERT_NE(at, std::string::npos) << bytes;
        temp.write("home/.velto/run/connect/" + file, bytes.replace(at, from.size(), to));
    };
    replaced("state.json", "\"machine\":\"Studio Mac\"", R"("machine":"Studio\nMac\r\n\u2028")");
    replaced("usage.json", "\"usedPercent\":82", "\"usedPercent\":1e308");
    // Nothing rewrites the folder while this test looks.
    written = std::chrono::steady_clock::now() + 1h;
    auto child = picture(odd);
    ASSERT_EQ(child->wait(), 0) << child->errors();
    int plainWidth = 0, plainHeight = 0, width = 0, height = 0;
    ASSERT_GT(coloursIn(plain, &plainWidth, &plainHeight), 4u);
    ASSERT_GT(coloursIn(odd, &width, &height), 4u);
    EXPECT_EQ(width, plainWidth);
    EXPECT_EQ(height, plainHeight) << "the odd values took more lines";
    const std::string tree = velto::test::readWholeFile(fs::path(odd).replace_extension(".txt"));
    EXPECT_NE(tree.find("5-hour limit 999% used"), std::string::npos) << tree;
    EXPECT_EQ(tree.find("1000"), std::string::npos) << tree;
    // Kept to be looked at.
    fs::copy_file(odd, velto::test::binaryDir() / "odd-values-panel.png", fs::copy_options::overwrite_existing);

    auto running = start(program, {}, environment);
    EXPECT_TRUE(waitFor([&] { return shows("Velto Connect \u2014 999%") || !running->running(); }, 30s))
        << ::testing::PrintToString(titles()) << running->errors();
    end(*running);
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
    // Both hand-overs were taken and acted on before the windows are looked at.
    const std::string taken = "Took the asks of another copy:";
    auto takenCount = [&] {
        const std::string errors = first->errors();
        std::size_t count = 0;
        for (auto at = errors.find(taken); at != std::string::npos; at = errors.find(taken, at + 1)) ++count;
        return count;
    };
    ASSERT_TRUE(waitFor([&] { return takenCount() >= 2 || !first->running(); })) << first->errors();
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

// The launch picture of a home that holds no Velto, or one whose hub has stopped: each says where it stands
// in words, never a spinner that waits for good.
TEST_F(ConnectProgram, APictureOfAnEmptyHomeOrAStoppedHubSaysSo) {
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::vector<std::string> shown;
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {"an empty home, and no set-up tool in this copy", [&] { fs::remove_all(home() / ".velto"); },
         {"Not set up", "This copy of Velto Connect doesn't carry Velto's setup."}, {}},
        {"a hub that stopped writing",
         [&] {
             writeFolder();
             const std::string state = velto::test::readWholeFile(connect() / "state.json");
             const auto at = state.find("\"at\":\"") + 6;
             temp.write("home/.velto/run/connect/state.json", state.substr(0, at) + stamp(-600) + state.substr(state.find('"', at)));
         },
         {"Velto on this computer has stopped"},
         {"Looking for Providers on this computer…"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        const fs::path png = temp / "launch.png";
        auto child = picture(png);
        ASSERT_EQ(child->wait(), 0) << child->errors();
        const std::string tree = velto::test::readWholeFile(fs::path(png).replace_extension(".txt"));
        for (const auto& text : c.shown) EXPECT_NE(tree.find(text), std::string::npos) << text << "\n" << tree;
        for (const auto& text : c.absent) EXPECT_EQ(tree.find(text), std::string::npos) << text << "\n" << tree;
    }
}

// Without a tray the panel is the application: a set-up that ends shows it, even when it was closed meanwhile.
// A copy of the application whose set-up tool marks `started` when it starts the hub, then waits for
// `gate` (none: at once) and installs it; the copy's program.
fs::path carryingCopy(velto::test::TempDir& temp, const std::string& started, const std::string& gate = {}) {
    const fs::path copy = temp / "Carrying/Velto Connect.app";
    fs::create_directories(copy.parent_path());
    std::error_code linked;
    fs::copy(bundleOf(program), copy, fs::copy_options::recursive | fs::copy_options::create_hard_links, linked);
    if (linked) fs::copy(bundleOf(program), copy, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const fs::path tool = copy / "Contents/Resources/Velto/velto-setup";
    fs::remove(tool);  // never write through a link into the build's own bundle
    const std::string wait = gate.empty() ? "" : "while [ ! -e '" + gate + "' ]; do sleep 0.02; done";
    temp.write(fs::relative(tool, temp.path()).string(),
               "#!/bin/sh\ncase \"$*\" in\n"
               "*start-hub*) : > '" + started + "'; " + wait + "\n"
               "  mkdir -p \"$HOME/.velto/app\" && : > \"$HOME/.velto/app/hub.mjs\"; echo '{\"done\":true}';;\n"
               "*) echo '{\"done\":false}';;\nesac\n",
               true);
    return copy / "Contents/MacOS/Velto Connect";
}

TEST_F(ConnectProgram, WithoutATrayASetUpThatWorksEndsWithThePanelShown) {
    const std::string gate = (temp / "gate").string(), started = (temp / "started").string();
    auto child = start(carryingCopy(temp, started, gate), {"--start"}, environment);
    velto::test::XPointer x(server.display());
    std::optional<velto::test::ShownWindow> panel;
    ASSERT_TRUE(waitFor([&] { return (panel = x.find("Velto Connect")).has_value() || !child->running(); }));
    ASSERT_TRUE(panel) << child->errors();
    ASSERT_TRUE(waitFor([&] { return fs::exists(started) || !child->running(); })) << child->errors();
    ASSERT_TRUE(x.close(*panel));
    ASSERT_TRUE(waitFor([&] { return !x.find("Velto Connect"); }));
    temp.write("gate", "");
    EXPECT_TRUE(waitFor([&] { return x.find("Velto Connect").has_value() || !child->running(); }, 30s))
        << ::testing::PrintToString(titles());
    ASSERT_TRUE(child->running()) << child->errors();
    EXPECT_TRUE(fs::exists(home() / ".velto/app/hub.mjs"));
    end(*child);
}

TEST_F(ConnectProgram, AWindowAnotherProgramDestroysEndsNothing) {
    auto child = start(program, {}, environment);
    velto::test::XPointer x(server.display());
    std::optional<velto::test::ShownWindow> panel;
    ASSERT_TRUE(waitFor([&] { return (panel = x.find("Velto Connect")).has_value() || !child->running(); }));
    ASSERT_TRUE(panel) << child->errors();
    ASSERT_TRUE(x.destroy(*panel));
    // Started again, as a person would to see it: the running copy takes the ask and shows a new panel.
    auto again = start(program, {}, environment);
    ASSERT_EQ(again->wait(), 0) << again->errors();
    EXPECT_NE(again->errors().find("was already running from here"), std::string::npos) << again->errors();
    const unsigned long destroyed = panel->id;
    ASSERT_TRUE(waitFor([&] {
        panel = x.find("Velto Connect");
        return (panel && panel->id != destroyed) || !child->running();
    }, 30s));
    ASSERT_TRUE(child->running()) << child->errors();
    // The new one answers as any window does, so every error about the old one has been read by now.
    ASSERT_TRUE(x.close(*panel));
    EXPECT_TRUE(waitFor([&] { return !x.find("Velto Connect") || !child->running(); }));
    ASSERT_TRUE(child->running()) << child->errors();
    EXPECT_EQ(child->errors().find("BadWindow"), std::string::npos) << child->errors();
    end(*child);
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
    ASSERT_EQ(picture(png)->wait(), 0);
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
    // Drawn and fitted: as high as the picture of the same panel. The window shows before its first frame,
    // at a height of its own, for as long as a busy machine takes to draw it.
    const int closed = h;
    ASSERT_TRUE(waitFor([&] { return height() == closed; }, 60s)) << "never fitted to " << closed << ": " << height();
    // Press and release back to back, within a millisecond: the fold opens, and the window grows to it, at
    // once: long before the slow redraw (every 30 s) for words that follow the clock.
    xdotoolSays(server, scratch, "mousemove --window " + id + " 40 " + std::to_string(fold) + " mousedown 1 mouseup 1");
    EXPECT_TRUE(waitFor([&] { return height() > closed; }, 25s)) << "the click waited for something else: at " << fold << " in " << id << ", " << closed << " high";
    const int open = height();
    // A change in the connect folder rebuilds the panel: once its new figure shows, the fold is still open.
    velto::test::XPointer x(server.display());
    auto shown = [&] {
        for (const auto& w : x.shown())
            if (std::to_string(w.id) == id) return x.pixels(w);
        return std::vector<std::uint32_t>{};
    };
    const std::vector<std::uint32_t> before = shown();
    ASSERT_FALSE(before.empty());
    writeFolder(83);
    EXPECT_TRUE(waitFor([&] { return shown() != before; }, 30s)) << "the panel never showed the folder's change";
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

// A second launch with "--start" is the person's own command and sets up at once; a start written to the
// socket by another program only opens the welcome window, as the address's start does.
TEST_F(ConnectProgram, OnlyASecondLaunchHandsOverAStart) {
    const std::string started = (temp / "started").string();
    const fs::path copy = carryingCopy(temp, started);
    auto first = start(copy, {}, environment);
    const fs::path socket = socketOf(bundleOf(copy));
    ASSERT_TRUE(waitFor([&] { return fs::exists(socket) || !first->running(); })) << first->errors();

    auto stranger = start("/bin/zsh",
                          {"-f", "-c", "zmodload zsh/net/socket && zsocket \"$1\" && print -r -- start >&$REPLY", "stranger",
                           socket.string()},
                          environment);
    ASSERT_EQ(stranger->wait(), 0) << stranger->errors();
    EXPECT_TRUE(waitFor([&] { return shows("Add this computer") || !first->running(); }, 30s))
        << ::testing::PrintToString(titles());
    EXPECT_FALSE(fs::exists(started)) << "a stranger's start set up the hub";

    auto second = start(copy, {"--start"}, environment);
    ASSERT_EQ(second->wait(), 0) << second->errors();
    EXPECT_TRUE(waitFor([&] { return fs::exists(started) || !first->running(); }, 30s)) << first->errors();
    EXPECT_TRUE(first->running()) << first->errors();
    end(*first);
}

// Under the welcome page's picture (a blue square, centred), the bands of rows holding dark ink, each as
// the leftmost and rightmost column its ink reaches.
std::vector<std::pair<int, int>> inkBandsUnderTheSquare(const std::vector<std::uint32_t>& pixels, int width, int height) {
    std::vector<std::pair<int, int>> bands;
    if (width <= 0 || pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) return bands;
    auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]; };
    auto blue = [&](std::uint32_t p) { return (p & 0xFF) > 200 && (p >> 16 & 0xFF) < 60; };
    int y = 0;
    while (y < height && !blue(at(width / 2, y))) ++y;
    while (y < height && blue(at(width / 2, y))) ++y;
    bool inBand = false;
    for (; y < height; ++y) {
        int left = width, right = -1;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = at(x, y);
            if ((p >> 16 & 0xFF) < 110 && (p >> 8 & 0xFF) < 110 && (p & 0xFF) < 110) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        if (right < 0) {
            inBand = false;
            continue;
        }
        if (!inBand) bands.emplace_back(left, right);
        bands.back() = {std::min(bands.back().first, left), std::max(bands.back().second, right)};
        inBand = true;
    }
    return bands;
}

// The welcome page's heading, two lines under its centred picture, has both lines centred.
TEST_F(ConnectProgram, TheWelcomeHeadingWrapsCentred) {
    auto child = start(carryingCopy(temp, (temp / "started").string()), {"velto-connect:start"}, environment);
    velto::test::XPointer x(server.display());
    std::vector<std::pair<int, int>> bands;
    int width = 0;
    const bool centred = waitFor(
        [&] {
            auto welcome = x.find("Add this computer");
            if (!welcome) return !child->running();
            width = welcome->width;
            bands = inkBandsUnderTheSquare(x.pixels(*welcome), welcome->width, welcome->height);
            if (bands.size() < 2) return false;
            const auto [first, second] = std::make_pair(bands[0], bands[1]);
            return first.second - first.first > second.second - second.first + 40 &&
                   std::abs((second.first + second.second) - width) <= 8;
        },
        20s);
    EXPECT_TRUE(centred) << "the heading's lines in " << width << ": " << ::testing::PrintToString(bands);
    EXPECT_TRUE(child->running()) << child->errors();
    end(*child);
}

TEST_F(ConnectProgram, AnAddressGivenAtFirstLaunchOpensItsWindow) {
    const struct {
        std::string address;
        std::string window;
    } cases[] = {{"velto-connect://away", "Away from home"}, {"velto-connect:start", "Velto isn't set up here"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        auto child = start(program, {c.address}, environment);
        EXPECT_TRUE(waitFor([&] { return shows(c.window) || !child->running(); }, 30s)) << ::testing::PrintToString(titles());
        EXPECT_TRUE(child->running()) << child->errors();
        // Without a tray the panel is the application and stays beside it; the launch's other window closed.
        std::vector<std::string> shown = titles();
        std::sort(shown.begin(), shown.end());
        ASSERT_EQ(shown.size(), 2u) << ::testing::PrintToString(shown);
        EXPECT_TRUE(shown[0].starts_with(c.window) || shown[1].starts_with(c.window)) << ::testing::PrintToString(shown);
        EXPECT_TRUE(shown[0].starts_with("Velto Connect") || shown[1].starts_with("Velto Connect")) << ::testing::PrintToString(shown);
        end(*child);
    }
}

// Without a tray, closing the window that opened beside the panel leaves the panel on screen, even when
// the panel was closed first: the application never runs with nothing to show.
TEST_F(ConnectProgram, WithoutATrayClosingAnotherWindowLeavesThePanel) {
    auto child = start(program, {"velto-connect://away"}, environment);
    ASSERT_TRUE(waitFor([&] { return shows("Away from home") && shows("Velto Connect"); }, 30s)) << ::testing::PrintToString(titles());
    velto::test::XPointer x(server.display());
    auto panel = x.find("Velto Connect");
    ASSERT_TRUE(panel && x.close(*panel));
    ASSERT_TRUE(waitFor([&] { return !shows("Velto Connect"); }, 10s)) << ::testing::PrintToString(titles());
    auto away = x.find("Away from home");
    ASSERT_TRUE(away && x.close(*away));
    EXPECT_TRUE(waitFor([&] { return shows("Velto Connect") && !shows("Away from home"); }, 10s)) << ::testing::PrintToString(titles());
    EXPECT_TRUE(child->running()) << child->errors();
    end(*child);
}

// Whether the program's main thread waits in poll() (the display library waiting for an answer), not in
// the main loop's own wait.
bool waitsOnTheDisplay(pid_t pid) {
    const std::string syscall = velto::test::readWholeFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/syscall");
    return syscall.starts_with("7 ") || syscall.starts_with("271 ");
}

// A copy whose loop waits on a display that doesn't answer (another program holds the server) still ends
// on SIGTERM within 2 s, as a clean end does; a later start that finds such a copy says so, ends it and
// takes its place.
TEST_F(ConnectProgram, ACopyStuckOnTheDisplayEndsOnSigtermAndALaterStartTakesItsPlace) {
    velto::test::XPointer x(server.display());
    ASSERT_TRUE(x.connected());
    // Started, shown, then stuck: the server is held while the panel draws a change.
    auto stuck = [&](int percent) {
        auto child = start(program, {}, environment);
        EXPECT_TRUE(waitFor([&] { return x.find("Velto Connect").has_value() || !child->running(); })) << child->errors();
        EXPECT_TRUE(fs::exists(socketOf(bundleOf(program))));
        x.grabServer();
        writeFolder(percent);
        EXPECT_TRUE(waitFor([&] { return waitsOnTheDisplay(child->pid) || !child->running(); }, 30s)) << child->errors();
        EXPECT_TRUE(child->running()) << child->errors();
        return child;
    };
    {
        SCOPED_TRACE("SIGTERM");
        auto child = stuck(83);
        ASSERT_EQ(::kill(child->pid, SIGTERM), 0);
        EXPECT_EQ(child->wait(2500ms), 0) << child->errors();
        EXPECT_TRUE(sockets().empty());
        x.ungrabServer();
        child->wait(10s);
    }
    {
        SCOPED_TRACE("a later start");
        auto first = stuck(84);
        auto later = start(program, {}, environment);
        const std::string line = "Another process of this app (pid " + std::to_string(first->pid) + ") didn't answer within 3 s";
        EXPECT_TRUE(waitFor([&] { return later->errors().find(line) != std::string::npos || !later->running(); }, 30s))
            << later->errors();
        EXPECT_EQ(first->wait(10s), 0) << first->errors();
        x.ungrabServer();
        EXPECT_TRUE(waitFor([&] { return x.find("Velto Connect").has_value() || !later->running(); })) << later->errors();
        ASSERT_TRUE(later->running()) << later->errors();
        EXPECT_EQ(sockets().size(), 1u);
        end(*later);
        EXPECT_TRUE(sockets().empty());
    }
}

// A copy started before the display is up, or with none, can show nothing: it ends with a sentence that
// says so and status 1, so that the next start on the desktop opens the window.
TEST_F(ConnectProgram, AStartWithoutADisplayEndsAndTheNextOneOnTheDisplayShowsTheWindow) {
    const std::string line = "Couldn't show the panel: There is no display to open a window on. So this process of the app quit.";
    for (const std::optional<std::string>& display : {std::optional<std::string>(), std::optional<std::string>(":97")}) {
        SCOPED_TRACE(display.value_or("no DISPLAY"));
        auto env = environment;
        env.erase("DISPLAY");
        if (display) env["DISPLAY"] = *display;
        auto early = start(program, {}, env);
        EXPECT_EQ(early->wait(60s), 1) << early->errors();
        EXPECT_NE(early->errors().find(line), std::string::npos) << early->errors();
        EXPECT_TRUE(sockets().empty()) << "its place left";

        auto later = start(program, {}, environment);
        EXPECT_TRUE(waitFor([&] { return shows("Velto Connect") || !later->running(); })) << later->errors();
        ASSERT_TRUE(later->running()) << later->errors();
        end(*later);
    }
}

// An update swaps the application's folder while a copy runs: the old folder is set aside as
// ".update-old-…", then moved to the rollback folder or deleted. A copy of the old folder that is stuck
// (stopped here) is still this app: the next start ends it and takes its place, whichever of the three.
TEST_F(ConnectProgram, AStuckCopyIsEndedAfterEachOfTheUpdatesSwaps) {
    const fs::path apps = temp / "Apps";
    const fs::path place = apps / "Velto Connect.app";
    const fs::path executable = place / "Contents/MacOS/Velto Connect";
    const fs::path aside = apps / ".update-old-Velto Connect.app";
    const fs::path fresh = apps / ".update-new-Velto Connect.app";
    // The new release's program: a file of its own, as an update copies it in.
    const fs::path newProgram = temp / "new-program";
    fs::copy_file(program, newProgram);
    // Only the program file needs to differ, so hard links stand in for the rest where they can.
    const auto lay = [&](const fs::path& to, bool update) {
        fs::create_directories(to.parent_path());
        std::error_code linked;
        fs::copy(bundleOf(program), to, fs::copy_options::recursive | fs::copy_options::create_hard_links, linked);
        if (linked) fs::copy(bundleOf(program), to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        if (!update) return;
        fs::remove(to / "Contents/MacOS/Velto Connect");
        fs::create_hard_link(newProgram, to / "Contents/MacOS/Velto Connect", linked);
        if (linked) fs::copy_file(newProgram, to / "Contents/MacOS/Velto Connect");
    };
    const struct {
        const char* swap;
        std::function<void()> after;
    } cases[] = {
        {"set aside", [] {}},
        {"moved to the rollback folder",
         [&] {
             const fs::path rollback = temp / "cache/rollback/com.kestrelby.velto.connect/previous-Velto Connect.app";
             fs::create_directories(rollback.parent_path());
             fs::rename(aside, rollback);
         }},
        {"deleted", [&] { fs::remove_all(aside); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.swap);
        fs::remove_all(temp / "cache");
        fs::remove_all(apps);
        lay(place, false);
        auto old = start(executable, {}, environment);
        ASSERT_TRUE(waitFor([&] { return shows("Velto Connect") || !old->running(); })) << old->errors();
        ASSERT_EQ(::kill(old->pid, SIGSTOP), 0);
        lay(fresh, true);
        fs::rename(place, aside);
        fs::rename(fresh, place);
        c.after();

        auto later = start(executable, {}, environment);
        const std::string line = "Another process of this app (pid " + std::to_string(old->pid) +
                                 ") didn't answer within 3 s, so this one ended it and took its place.";
        EXPECT_TRUE(waitFor([&] { return later->errors().find(line) != std::string::npos || !later->running(); }, 30s))
            << later->errors();
        EXPECT_EQ(old->wait(20s), 0) << old->errors();
        ASSERT_TRUE(later->running()) << later->errors();
        EXPECT_EQ(sockets().size(), 1u);
        end(*later);
    }
}

// A window manager that takes the screen over just as the panel asks to be shown may miss that ask; the
// panel asks again until it shows.
TEST_F(ConnectProgram, APanelAWindowManagerMissedAsksAgain) {
    velto::test::XvfbServer screen;
    ASSERT_TRUE(screen.running()) << screen.problem();
    velto::test::StartingWindowManager manager(screen.display());
    ASSERT_TRUE(manager.running());
    auto env = environment;
    env["DISPLAY"] = screen.display();
    auto child = start(program, {"--at-login"}, env);
    velto::test::XPointer x(screen.display());
    EXPECT_TRUE(waitFor([&] { return (manager.handle() > 0 && x.find("Velto Connect").has_value()) || !child->running(); }, 30s))
        << child->errors();
    EXPECT_TRUE(child->running()) << child->errors();
    end(*child);
}

// At login the window manager and the application start together, as the autostart entry makes them.
// Whichever gets there first, the panel shows, with no maximise button for its fixed size, and SIGTERM
// ends the application. The window manager starts with the application or up to a third of a second
// after it, in steps, so that some start meets the moment it takes the screen over on any machine.
TEST_F(ConnectProgram, StartedWithTheWindowManagerThePanelShowsEveryTime) {
    if (!fs::exists(windowManager)) GTEST_SKIP() << "openbox isn't installed";
    for (int step = 0; step < 16; ++step) {
        SCOPED_TRACE("the window manager " + std::to_string(step * 20) + " ms after");
        velto::test::XvfbServer screen;
        ASSERT_TRUE(screen.running()) << screen.problem();
        auto env = environment;
        env["DISPLAY"] = screen.display();
        auto child = start(program, step % 2 == 0 ? std::vector<std::string>{"--at-login"} : std::vector<std::string>{}, env);
        std::this_thread::sleep_for(step * 20ms);
        auto manager = startWindowManager(screen.display());
        velto::test::XPointer x(screen.display());
        std::optional<velto::test::ShownWindow> panel;
        std::vector<std::string> actions;
        // Mapped, and managed: the window manager says what it offers for it.
        EXPECT_TRUE(waitFor([&] {
            panel = x.find("Velto Connect");
            if (panel) actions = x.atoms(*panel, "_NET_WM_ALLOWED_ACTIONS");
            return (panel && !actions.empty()) || !child->running();
        })) << child->errors() << manager->errors();
        EXPECT_TRUE(panel) << "no window shown";
        for (const char* action : {"_NET_WM_ACTION_CLOSE", "_NET_WM_ACTION_MINIMIZE"})
            EXPECT_NE(std::find(actions.begin(), actions.end(), action), actions.end()) << action;
        for (const char* action : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"})
            EXPECT_EQ(std::find(actions.begin(), actions.end(), action), actions.end()) << action;
        // What every window manager reads: the Motif hints (flags, functions, decorations) offer moving,
        // minimising and closing, a title, a border and a menu, and neither maximising nor resizing.
        if (panel) {
            const std::vector<unsigned long> motif = x.ownTyped(*panel, "_MOTIF_WM_HINTS");
            ASSERT_GE(motif.size(), 3u) << "no Motif hints";
            EXPECT_EQ(motif[0] & 3, 3u);
            EXPECT_EQ(motif[1], 4u | 8u | 32u) << "functions";
            EXPECT_EQ(motif[2], 2u | 8u | 16u | 32u) << "decorations";
            // Whichever came first, the whole frame, title bar included, is on the screen.
            const auto [width, height] = x.screenSize();
            const auto frame = x.frame(*panel);
            ASSERT_TRUE(frame);
            EXPECT_TRUE(frame->x >= 0 && frame->y >= 0 && frame->x + frame->width <= width && frame->y + frame->height <= height)
                << frame->x << "," << frame->y << " " << frame->width << "x" << frame->height;
        }
        ASSERT_EQ(::kill(child->pid, SIGTERM), 0);
        EXPECT_EQ(child->wait(10s), 0) << child->errors();
        EXPECT_TRUE(sockets().empty());
        ::kill(manager->pid, SIGTERM);
        manager->wait(10s);
        if (HasFailure()) break;
    }
}

// Started before any window manager, as at many logins, the panel shows centred on the screen; a window
// manager that takes the screen over later frames it where it is, title bar and all on the screen.
TEST_F(ConnectProgram, StartedBeforeTheWindowManagerThePanelsFrameIsOnScreen) {
    if (!fs::exists(windowManager)) GTEST_SKIP() << "openbox isn't installed";
    velto::test::XvfbServer screen;
    ASSERT_TRUE(screen.running()) << screen.problem();
    auto env = environment;
    env["DISPLAY"] = screen.display();
    auto child = start(program, {"--at-login"}, env);
    velto::test::XPointer x(screen.display());
    const auto [width, height] = x.screenSize();
    std::optional<velto::test::ShownWindow> panel;
    // Shown and fitted to its content, with no window manager to place it, in the middle.
    ASSERT_TRUE(waitFor([&] {
        panel = x.find("Velto Connect");
        return (panel && panel->height < 1000 && panel->height != 200 && std::abs(panel->x + panel->width / 2 - width / 2) <= 2 &&
                std::abs(panel->y + panel->height / 2 - height / 2) <= 2) ||
               !child->running();
    }, 30s)) << child->errors() << (panel ? std::to_string(panel->x) + "," + std::to_string(panel->y) : "not shown");
    ASSERT_TRUE(child->running()) << child->errors();
    EXPECT_NEAR(panel->x + panel->width / 2, width / 2, 2) << panel->x << "," << panel->y << " " << panel->width << "x" << panel->height;
    EXPECT_NEAR(panel->y + panel->height / 2, height / 2, 2) << panel->x << "," << panel->y << " " << panel->width << "x" << panel->height;

    auto manager = startWindowManager(screen.display());
    std::optional<velto::test::ShownWindow> frame;
    // Framed: the manager reparents the window, says what it offers for it and puts it inside the frame
    // below the title bar, in steps a busy machine may show one at a time. Waited for until the frame
    // holds it so, with the frame on the screen.
    auto settled = [&] {
        return panel && frame && frame->id != panel->id && frame->y < panel->y && frame->x >= 0 && frame->y >= 0 &&
               frame->x + frame->width <= width && frame->y + frame->height <= height;
    };
    EXPECT_TRUE(waitFor([&] {
        panel = x.find("Velto Connect");
        frame = panel ? x.frame(*panel) : std::nullopt;
        return (settled() && !x.atoms(*panel, "_NET_WM_ALLOWED_ACTIONS").empty()) || !child->running();
    })) << child->errors() << manager->errors();
    ASSERT_TRUE(panel && frame) << "never framed";
    const std::string where = std::to_string(frame->x) + "," + std::to_string(frame->y) + " " + std::to_string(frame->width) + "x" +
                              std::to_string(frame->height) + ", the window at " + std::to_string(panel->y);
    // The title bar lies above the window, inside the frame, and the whole frame on the screen.
    EXPECT_LT(frame->y, panel->y) << where;
    EXPECT_GE(frame->x, 0) << where;
    EXPECT_GE(frame->y, 0) << where;
    EXPECT_LE(frame->x + frame->width, width) << where;
    EXPECT_LE(frame->y + frame->height, height) << where;
    end(*child);
    ::kill(manager->pid, SIGTERM);
    manager->wait(10s);
}

// Wherever the panel window's first showing falls against the window manager's start (the manager up
// first, starting up to a third of a second after the application, or once the panel shows with none),
// the framed panel shows in the middle of the work area at the size it is shown at.
TEST_F(ConnectProgram, WheneverTheWindowManagerStartsThePanelShowsInTheMiddle) {
    if (!fs::exists(windowManager)) GTEST_SKIP() << "openbox isn't installed";
    enum class Manager { first, after, oncePanelShows };
    const struct Case {
        Manager manager;
        int after = 0;  // ms
    } cases[] = {{Manager::first}, {Manager::after, 0}, {Manager::after, 80}, {Manager::after, 160},
                 {Manager::after, 320}, {Manager::oncePanelShows}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manager == Manager::first            ? std::string("the window manager up first")
                     : c.manager == Manager::oncePanelShows ? std::string("the window manager once the panel shows")
                                                            : "the window manager " + std::to_string(c.after) + " ms after");
        velto::test::XvfbServer screen;
        ASSERT_TRUE(screen.running()) << screen.problem();
        velto::test::XPointer x(screen.display());
        auto env = environment;
        env["DISPLAY"] = screen.display();
        std::unique_ptr<Child> manager;
        if (c.manager == Manager::first) {
            manager = startWindowManager(screen.display());
            ASSERT_TRUE(waitFor([&] { return x.managed(); }, 30s)) << manager->errors();
        }
        auto child = start(program, {"--at-login"}, env);
        if (c.manager == Manager::after) std::this_thread::sleep_for(std::chrono::milliseconds(c.after));
        if (c.manager == Manager::oncePanelShows)
            ASSERT_TRUE(waitFor([&] { return x.find("Velto Connect").has_value() || !child->running(); })) << child->errors();
        if (!manager) manager = startWindowManager(screen.display());
        std::optional<velto::test::ShownWindow> panel, frame;
        velto::test::ShownWindow area;
        auto where = [&] {
            if (!panel || !frame) return std::string("not shown");
            return "the frame at " + std::to_string(frame->x) + "," + std::to_string(frame->y) + " " + std::to_string(frame->width) + "x" +
                   std::to_string(frame->height) + ", the window at " + std::to_string(panel->x) + "," + std::to_string(panel->y) + " " +
                   std::to_string(panel->width) + "x" + std::to_string(panel->height) + ", the work area " + std::to_string(area.x) + "," +
                   std::to_string(area.y) + " " + std::to_string(area.width) + "x" + std::to_string(area.height);
        };
        // Framed by the manager, fitted to its content, with its middle on the work area's.
        const bool centred = waitFor([&] {
            panel = x.find("Velto Connect");
            frame = panel ? x.frame(*panel) : std::nullopt;
            area = x.workArea();
            // 200 is the height a window opens at before its content has been measured.
            if (!panel || !frame || frame->id == panel->id || panel->height == 200 || x.atoms(*panel, "_NET_WM_ALLOWED_ACTIONS").empty())
                return !child->running();
            return std::abs(frame->x + frame->width / 2 - (area.x + area.width / 2)) <= 3 &&
                   std::abs(frame->y + frame->height / 2 - (area.y + area.height / 2)) <= 3;
        }, 15s);
        EXPECT_TRUE(centred) << where();
        ASSERT_TRUE(child->running()) << child->errors();
        end(*child);
        ::kill(manager->pid, SIGTERM);
        manager->wait(10s);
        if (HasFailure()) break;
    }
}

// The panel maps with its first frame on it: a screenshot taken the moment it maps, with the server held
// so that nothing draws after, shows it painted in the window's light colour, nowhere black.
TEST_F(ConnectProgram, ThePanelMapsWithItsFirstFramePainted) {
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("start " + std::to_string(run));
        velto::test::XvfbServer screen;
        ASSERT_TRUE(screen.running()) << screen.problem();
        velto::test::XPointer x(screen.display());
        ASSERT_TRUE(x.watchMaps());
        auto env = environment;
        env["DISPLAY"] = screen.display();
        auto child = start(program, {"--at-login"}, env);
        const auto mapped = x.firstMapped("Velto Connect", 60);
        ASSERT_TRUE(mapped) << child->errors();
        const auto& [window, pixels] = *mapped;
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(window.width) * static_cast<std::size_t>(window.height));
        std::size_t black = 0, light = 0;
        for (std::uint32_t p : pixels) {
            black += p == 0;
            light += (p >> 16 & 0xFF) > 200 && (p >> 8 & 0xFF) > 200 && (p & 0xFF) > 200;
        }
        EXPECT_EQ(black, 0u) << window.width << "x" << window.height;
        EXPECT_GT(light, pixels.size() * 3 / 4) << window.width << "x" << window.height;
        end(*child);
        if (HasFailure()) break;
    }
}

// A framed panel whose height changes stays in the middle of the work area while no one moved it; once the
// person has dragged it elsewhere, it keeps its top left there as its height changes.
TEST_F(ConnectProgram, APanelWhoseHeightChangesStaysInTheMiddleUntilThePersonMovesIt) {
    if (!fs::exists(windowManager)) GTEST_SKIP() << "openbox isn't installed";
    velto::test::XvfbServer screen;
    ASSERT_TRUE(screen.running()) << screen.problem();
    velto::test::XPointer x(screen.display());
    auto env = environment;
    env["DISPLAY"] = screen.display();
    auto manager = startWindowManager(screen.display());
    ASSERT_TRUE(waitFor([&] { return x.managed(); }, 30s)) << manager->errors();
    auto child = start(program, {}, env);
    std::optional<velto::test::ShownWindow> panel, frame;
    // Framed and managed, at a height other than `not` (the one it had before).
    auto framed = [&](int notAt) {
        return waitFor([&] {
            panel = x.find("Velto Connect");
            frame = panel ? x.frame(*panel) : std::nullopt;
            if (!panel || !frame || frame->id == panel->id || panel->height == notAt || x.atoms(*panel, "_NET_WM_ALLOWED_ACTIONS").empty())
                return !child->running();
            return true;
        }, 30s);
    };
    auto where = [&] {
        return frame ? std::to_string(frame->x) + "," + std::to_string(frame->y) + " " + std::to_string(frame->width) + "x" +
                           std::to_string(frame->height)
                     : std::string("not framed");
    };
    auto middled = [&] {
        const velto::test::ShownWindow area = x.workArea();
        return frame && std::abs(frame->x + frame->width / 2 - (area.x + area.width / 2)) <= 3 &&
               std::abs(frame->y + frame->height / 2 - (area.y + area.height / 2)) <= 3;
    };
    ASSERT_TRUE(framed(200)) << child->errors();
    ASSERT_TRUE(child->running()) << child->errors();
    ASSERT_TRUE(waitFor([&] { return (frame = x.frame(*panel)), middled(); }, 15s)) << where();
    const int tall = panel->height;

    // "Open Velto" goes as the hub starts connecting: shorter, and still in the middle.
    temp.write("home/.velto/run/connect/state.json",
               "{\"at\":\"" + stamp(3) + "\",\"machine\":\"Studio Mac\",\"hub\":\"" + hub.address() +
                   "\",\"connection\":\"connecting\",\"lastContact\":\"" + stamp(-5) + "\",\"running\":[],\"bots\":[],\"features\":[]}");
    written = std::chrono::steady_clock::now() + 3600s;
    ASSERT_TRUE(framed(tall)) << where();
    EXPECT_LT(panel->height, tall);
    EXPECT_TRUE(waitFor([&] { return (frame = x.frame(*panel)), middled(); }, 15s)) << "shorter, the frame at " << where();

    // Dragged by its title bar, up and to the left: it stays where the person put it as it grows again.
    const int barY = (panel->y - frame->y) / 2;
    ASSERT_GT(barY, 0) << where();
    const velto::test::ShownWindow before = *frame;
    ASSERT_TRUE(dragged(x, *panel, frame->width / 2, barY, -200, -150, [&](const velto::test::ShownWindow& f) { return f.x != before.x; }))
        << "never moved: " << where();
    frame = x.frame(*panel);
    const velto::test::ShownWindow put = *frame;
    written = std::chrono::steady_clock::time_point{};
    writeFolder(used);
    ASSERT_TRUE(framed(panel->height)) << where();
    EXPECT_EQ(panel->height, tall);
    EXPECT_NEAR(frame->x, put.x, 2) << where();
    EXPECT_NEAR(frame->y, put.y, 2) << where();
    end(*child);
    ::kill(manager->pid, SIGTERM);
    manager->wait(10s);
}

// A panel the person left mostly off the screen comes back wholly onto it when a second start hands
// over ("reopen"), by the shortest way.
TEST_F(ConnectProgram, ASecondStartBringsAPanelLeftMostlyOffTheScreenBackOnIt) {
    if (!fs::exists(windowManager)) GTEST_SKIP() << "openbox isn't installed";
    velto::test::XvfbServer screen;
    ASSERT_TRUE(screen.running()) << screen.problem();
    velto::test::XPointer x(screen.display());
    auto env = environment;
    env["DISPLAY"] = screen.display();
    auto manager = startWindowManager(screen.display());
    ASSERT_TRUE(waitFor([&] { return x.managed(); }, 30s)) << manager->errors();
    auto first = start(program, {}, env);
    std::optional<velto::test::ShownWindow> panel, frame;
    ASSERT_TRUE(waitFor([&] {
        panel = x.find("Velto Connect");
        frame = panel ? x.frame(*panel) : std::nullopt;
        return (panel && frame && frame->id != panel->id && panel->height != 200 && !x.atoms(*panel, "_NET_WM_ALLOWED_ACTIONS").empty()) ||
               !first->running();
    })) << first->errors();
    ASSERT_TRUE(first->running()) << first->errors();
    const auto [width, height] = x.screenSize();
    auto where = [&] {
        return std::to_string(frame->x) + "," + std::to_string(frame->y) + " " + std::to_string(frame->width) + "x" + std::to_string(frame->height);
    };
    // Its title bar dragged by its left end to the screen's bottom right corner: a corner of it shows,
    // the rest is off.
    const int barX = 40, barY = (panel->y - frame->y) / 2;
    ASSERT_TRUE(dragged(x, *panel, barX, barY, width - 12 - (frame->x + barX), height - 12 - (frame->y + barY),
                        [&](const velto::test::ShownWindow& f) { return f.x > width - f.width / 2; }))
        << "not dragged off: " << where();
    frame = x.frame(*panel);
    ASSERT_TRUE(frame->y + frame->height > height) << where();

    auto second = start(program, {}, env);
    EXPECT_EQ(second->wait(), 0) << second->errors();
    EXPECT_TRUE(waitFor([&] {
        frame = x.frame(*panel);
        return frame && frame->x >= 0 && frame->y >= 0 && frame->x + frame->width <= width && frame->y + frame->height <= height;
    }, 15s)) << where();
    // The shortest way: against the right and bottom edges.
    EXPECT_EQ(frame->x + frame->width, width) << where();
    EXPECT_EQ(frame->y + frame->height, height) << where();
    end(*first);
    ::kill(manager->pid, SIGTERM);
    manager->wait(10s);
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

// Under a German locale the English words carry English dates.
TEST_F(ConnectProgram, UnderAnotherLanguagesLocaleTheDatesAreEnglish) {
    auto env = environment;
    env["LANG"] = "de_DE.UTF-8";
    env["TZ"] = "UTC";
    const fs::path png = temp / "panel.png";
    auto child = start(program, {"--picture", png.string()}, env);
    ASSERT_EQ(child->wait(), 0) << child->errors();
    const std::string tree = velto::test::readWholeFile(fs::path(png).replace_extension(".txt"));
    EXPECT_TRUE(std::regex_search(tree, std::regex("\"Last heard [0-9]+[^\"]* ago\""))) << tree;
    EXPECT_EQ(tree.find("vor "), std::string::npos) << tree;
}

// The rows of the ring drawn round the control the keys are on, within the bottom `band` rows of the window
// (the footer): the first and last row holding its colour; none when no ring shows there.
std::optional<std::pair<int, int>> ringIn(velto::test::XPointer& x, const velto::test::ShownWindow& window, int band) {
    const std::vector<std::uint32_t> pixels = x.pixels(window);
    if (pixels.size() != static_cast<std::size_t>(window.width) * static_cast<std::size_t>(window.height)) return std::nullopt;
    std::optional<std::pair<int, int>> rows;
    for (int y = std::max(0, window.height - band); y < window.height; ++y) {
        int inked = 0;
        for (int col = 0; col < window.width; ++col) {
            const std::uint32_t p = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(window.width) + static_cast<std::size_t>(col)];
            const int r = static_cast<int>(p >> 16 & 0xFF), g = static_cast<int>(p >> 8 & 0xFF), b = static_cast<int>(p & 0xFF);
            // The accent colour, (0, 122, 255), drawn nearly opaque over the panel.
            inked += r < 90 && g > 100 && g < 170 && b > 200;
        }
        // A ring's edge across the row, or its two sides.
        if (inked >= 2) rows = std::make_pair(rows ? rows->first : y, y);
    }
    return rows;
}

// Keys as a person presses them, through the X server: Shift-Tab from nothing reaches the last control and
// moves back from there, Return presses the control the keys are on, and Escape answers a one-button
// alert. Each key goes to the window once the server says it has the keyboard, and each move is seen drawn
// before the next key.
TEST_F(ConnectProgram, KeysMoveThroughThePanelAndAnswerItsAlert) {
    const fs::path png = temp / "panel.png";
    ASSERT_EQ(picture(png)->wait(), 0);
    int w = 0, closed = 0, channels = 0;
    unsigned char* pixels = stbi_load(png.c_str(), &w, &closed, &channels, 4);
    ASSERT_TRUE(pixels);
    stbi_image_free(pixels);

    auto child = start(program, {}, environment);
    velto::test::XPointer x(server.display());
    ASSERT_TRUE(x.connected());
    std::optional<velto::test::ShownWindow> panel;
    auto shown = [&](const std::function<bool(const velto::test::ShownWindow&)>& wanted) {
        return waitFor([&] {
                   panel = x.find("Velto Connect");
                   return (panel && wanted(*panel)) || !child->running();
               },
                       30s) &&
               child->running();
    };
    auto heightIs = [&](const std::function<bool(int)>& wanted) {
        return shown([&](const velto::test::ShownWindow& p) { return wanted(p.height); });
    };
    // The footer: a divider, "Check for updates…" and "Quit", over the column's bottom padding.
    constexpr int footer = 80;
    auto ring = [&] { return panel ? ringIn(x, *panel, footer) : std::nullopt; };
    auto press = [&](const std::string& key, bool shift = false) {
        ASSERT_TRUE(waitFor([&] { return (panel = x.find("Velto Connect")) && x.focus(*panel); }, 30s)) << "the panel never took the keyboard";
        ASSERT_TRUE(x.key(key, shift)) << key;
    };
    ASSERT_TRUE(heightIs([&](int height) { return height == closed; })) << child->errors();
    const int fitted = closed;
    ASSERT_FALSE(ring()) << "a ring before any key";

    // The footer's rows are the last two controls: "Quit", and before it "Check for updates…", which
    // answers in an alert while no update address is set.
    ASSERT_NO_FATAL_FAILURE(press("Tab", true));
    std::optional<std::pair<int, int>> quit;
    ASSERT_TRUE(shown([&](const velto::test::ShownWindow& p) {
        quit = ringIn(x, p, footer);
        return quit && quit->second >= p.height - 16;
    })) << "Shift-Tab didn't reach \"Quit\"";
    ASSERT_NO_FATAL_FAILURE(press("Tab", true));
    std::optional<std::pair<int, int>> check;
    ASSERT_TRUE(shown([&](const velto::test::ShownWindow& p) {
        check = ringIn(x, p, footer);
        return check && check->second <= quit->first + 3 && check->first >= quit->first - 40;
    })) << "Shift-Tab didn't move up to \"Check for updates…\"";
    ASSERT_NO_FATAL_FAILURE(press("Return"));
    ASSERT_TRUE(heightIs([&](int height) { return height > fitted + 30; })) << "Return didn't press \"Check for updates…\"";
    // The alert's one button is both its default and its cancel: Escape answers it, as Return would.
    ASSERT_NO_FATAL_FAILURE(press("Escape"));
    EXPECT_TRUE(heightIs([&](int height) { return height == fitted; })) << "Escape didn't answer the alert";
    end(*child);
}

// The program with a private session bus: the tray's watcher and host are the test's.
struct ConnectTray : ConnectProgram {
    static constexpr const char* itemPath = "/StatusNotifierItem";
    static constexpr const char* itemInterface = "org.kde.StatusNotifierItem";

    platform::MainLoop loop;
    platform::SystemClock clock{loop};
    velto::test::PrivateBus bus;

    void SetUp() override {
        ConnectProgram::SetUp();
        if (IsSkipped()) return;
        if (!bus.running()) GTEST_SKIP() << "No private session bus: " << bus.problem();
        environment["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
    }

    // Runs the test's side of the bus while waiting for `done`.
    bool turnUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s) {
        const auto until = std::chrono::steady_clock::now() + limit;
        for (;;) {
            loop.runUntilIdle();
            if (done()) return true;
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(20ms);
        }
    }

    std::string text(velto::test::BusPeer& host, const std::string& item, const char* name) {
        velto::test::BusReply r = host.property(item, itemPath, itemInterface, name);
        const char* value = nullptr;
        if (!r.ok() || sd_bus_message_read(r.message.get(), "s", &value) < 0 || !value) return "<unreadable>";
        return value;
    }

    // The tooltip's title and text.
    std::pair<std::string, std::string> toolTip(velto::test::BusPeer& host, const std::string& item) {
        velto::test::BusReply r = host.property(item, itemPath, itemInterface, "ToolTip");
        sd_bus_message* m = r.message.get();
        const char *title = nullptr, *body = nullptr;
        if (!r.ok() || sd_bus_message_enter_container(m, 'r', "sa(iiay)ss") < 0 || sd_bus_message_skip(m, "sa(iiay)") < 0 ||
            sd_bus_message_read(m, "ss", &title, &body) < 0)
            return {"<unreadable>", ""};
        return {title, body};
    }

    struct Icon {
        int width = 0, height = 0;
        // Pixels a host would show (alpha above a half).
        int seen = 0;
    };
    std::vector<Icon> icons(velto::test::BusPeer& host, const std::string& item) {
        std::vector<Icon> out;
        velto::test::BusReply r = host.property(item, itemPath, itemInterface, "IconPixmap");
        sd_bus_message* m = r.message.get();
        if (!r.ok() || sd_bus_message_enter_container(m, 'a', "(iiay)") < 0) return out;
        while (sd_bus_message_enter_container(m, 'r', "iiay") > 0) {
            Icon icon;
            const void* data = nullptr;
            std::size_t size = 0;
            if (sd_bus_message_read(m, "ii", &icon.width, &icon.height) < 0 || sd_bus_message_read_array(m, 'y', &data, &size) < 0)
                break;
            const auto* bytes = static_cast<const std::uint8_t*>(data);
            for (std::size_t i = 0; i + 3 < size; i += 4) icon.seen += bytes[i] > 128 ? 1 : 0;
            out.push_back(icon);
            sd_bus_message_exit_container(m);
        }
        return out;
    }

    // Tells the watcher that `host` shows items, as a tray does once it runs.
    static bool registerHost(velto::test::BusPeer& host) {
        return host.call("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                         "RegisterStatusNotifierHost",
                         [](sd_bus_message* m) { sd_bus_message_append(m, "s", "org.kde.StatusNotifierHost-1"); })
            .ok();
    }

    bool activate(velto::test::BusPeer& host, const std::string& item, int x, int y) {
        return host.call(item, itemPath, itemInterface, "Activate", [&](sd_bus_message* m) { sd_bus_message_append(m, "ii", x, y); })
            .ok();
    }

    // What the window shows, as PNG in the build folder, to look at.
    void keepPicture(const velto::test::ShownWindow& window, const std::string& name) {
        velto::test::XPointer x(server.display());
        const auto pixels = x.pixels(window);
        if (pixels.size() != static_cast<std::size_t>(window.width) * static_cast<std::size_t>(window.height)) return;
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, window.width, window.height);
        cairo_surface_flush(image);
        const int stride = cairo_image_surface_get_stride(image);
        for (int y = 0; y < window.height; ++y)
            std::memcpy(cairo_image_surface_get_data(image) + y * stride, pixels.data() + y * window.width,
                        static_cast<std::size_t>(window.width) * 4);
        cairo_surface_mark_dirty(image);
        cairo_surface_write_to_png(image, (velto::test::binaryDir() / name).c_str());
        cairo_surface_destroy(image);
    }

    // The windows titled "Velto Connect…" shown now.
    std::vector<velto::test::ShownWindow> panels() {
        velto::test::XPointer x(server.display());
        std::vector<velto::test::ShownWindow> out;
        for (const auto& w : x.shown())
            if (w.title.starts_with("Velto Connect")) out.push_back(w);
        return out;
    }

    // The one panel shown now, once it has its content's height and is painted to its last row (the
    // unpainted window is black).
    std::optional<velto::test::ShownWindow> onePanel() {
        const auto shown = panels();
        if (shown.size() != 1 || shown[0].height <= 100) return std::nullopt;
        velto::test::XPointer x(server.display());
        const auto pixels = x.pixels(shown[0]);
        if (pixels.empty() || (pixels.back() & 0xFFFFFFu) == 0) return std::nullopt;
        return shown[0];
    }
    // Waits for one panel drawn whole that `fits`; the last one seen, fitting or not.
    std::optional<velto::test::ShownWindow> waitForPanel(
        const std::function<bool(const velto::test::ShownWindow&)>& fits = [](const auto&) { return true; },
        std::chrono::milliseconds limit = 30s) {
        std::optional<velto::test::ShownWindow> seen;
        turnUntil(
            [&] {
                auto now = onePanel();
                if (now) seen = now;
                return now && fits(*now);
            },
            limit);
        return seen;
    }

    // A click on the item as a tray passes it on: a press with the pointer at (`x`, `y`) of the screen, then
    // the tray's Activate with the point it sends, which a tray drawn at a scale gives in its own unscaled
    // pixels.
    bool click(velto::test::BusPeer& host, const std::string& item, int x, int y, std::optional<std::pair<int, int>> sent = std::nullopt) {
        velto::test::XPointer pointer(server.display());
        if (!pointer.move(velto::test::ShownWindow{}, x, y)) return false;
        const auto [sx, sy] = sent.value_or(std::pair{x, y});
        return activate(host, item, sx, sy);
    }
};

TEST_F(ConnectTray, TheItemShowsTheLabelAndAClickHangsThePanelBelowIt) {
    velto::test::TestWatcher watcher(loop, clock, bus.address());
    auto child = start(program, {}, environment);
    ASSERT_TRUE(watcher.waitForItems(1)) << child->errors();
    const std::string item = watcher.items().front();
    velto::test::BusPeer host(loop, clock, bus.address());

    // The label follows the connect folder's first read.
    EXPECT_TRUE(turnUntil([&] { return text(host, item, "XAyatanaLabel") == "82%"; })) << child->errors();
    EXPECT_EQ(text(host, item, "Title"), "Velto Connect \u2014 82%");
    EXPECT_EQ(toolTip(host, item), (std::pair<std::string, std::string>{"Velto Connect", "5-hour limit 82% used"}));
    std::vector<std::pair<int, int>> sizes;
    for (const auto& icon : icons(host, item)) {
        sizes.emplace_back(icon.width, icon.height);
        EXPECT_GT(icon.seen, icon.width * icon.height / 10) << icon.width << " px: the mark is missing";
    }
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}}));
    // With a tray the panel waits for a click.
    EXPECT_TRUE(panels().empty());

    // Each click opens the panel at its point or closes it: below a point at the top, above one at the
    // bottom of the 1280 by 1024 screen.
    const struct {
        int x, y;
        bool below;
    } cases[] = {{640, 28, true}, {1270, 1010, false}};
    for (const auto& c : cases) {
        ASSERT_TRUE(click(host, item, c.x, c.y));
        // Placed again as its height settles: waited for where it belongs.
        auto hung = [&](const velto::test::ShownWindow& panel) {
            return c.below ? panel.x == c.x - 160 && std::abs(panel.y - c.y) <= 8
                           : panel.x == 1280 - 320 && std::abs(panel.y + panel.height - c.y) <= 8;
        };
        const auto panel = waitForPanel(hung);
        ASSERT_TRUE(panel) << child->errors();
        if (c.below) keepPicture(*panel, "tray-panel.png");
        EXPECT_TRUE(hung(*panel)) << panel->x << ", " << panel->y << ", " << panel->width << " by " << panel->height;
        EXPECT_EQ(panel->width, 320);
        EXPECT_GE(panel->x, 0);
        EXPECT_LE(panel->x + panel->width, 1280);
        EXPECT_LE(panel->y + panel->height, 1024);
        ASSERT_TRUE(click(host, item, c.x, c.y));
        EXPECT_TRUE(turnUntil([&] { return panels().empty(); })) << "a second click closes the panel";
    }

    // Escape, pressed once the panel has the keyboard, closes it.
    ASSERT_TRUE(click(host, item, 640, 28));
    {
        const auto panel = waitForPanel();
        ASSERT_TRUE(panel) << child->errors();
        velto::test::XPointer x(server.display());
        ASSERT_TRUE(x.connected());
        ASSERT_TRUE(turnUntil([&] { return x.focus(*panel); }));
        ASSERT_TRUE(x.key("Escape"));
        EXPECT_TRUE(turnUntil([&] { return panels().empty(); })) << "Escape leaves the panel open";
    }
    EXPECT_TRUE(child->running()) << child->errors();
    // The focus stayed with the panel, so a click straight after opens it again (and another closes it).
    ASSERT_TRUE(click(host, item, 640, 28));
    ASSERT_TRUE(turnUntil([&] { return panels().size() == 1; })) << "a click after Escape was taken for the one that closed it";
    ASSERT_TRUE(click(host, item, 640, 28));
    ASSERT_TRUE(turnUntil([&] { return panels().empty(); }));

    // Focus taken elsewhere (here, to the screen's root window, by a press away from the icon) closes the
    // panel as well, and a click on the icon straight after opens it again.
    {
        ASSERT_TRUE(click(host, item, 640, 28));
        const auto panel = waitForPanel();
        ASSERT_TRUE(panel) << child->errors();
        velto::test::XPointer x(server.display());
        ASSERT_TRUE(turnUntil([&] { return x.focus(*panel); }));
        ASSERT_TRUE(x.move(velto::test::ShownWindow{}, 300, 700));
        ASSERT_TRUE(x.focusRoot());
        ASSERT_TRUE(turnUntil([&] { return panels().empty(); }, 20s)) << "losing the focus closes the panel";
        ASSERT_TRUE(click(host, item, 640, 28));
        EXPECT_TRUE(turnUntil([&] { return panels().size() == 1; })) << "the click was taken for the press elsewhere";
    }

    end(*child);
}

// The sizes of a window's icons as window managers read them (width, height, then the pixels as
// 0xAARRGGBB), each with how many of its pixels a taskbar would show (alpha above a half).
std::vector<std::tuple<unsigned long, unsigned long, unsigned long>> windowIcons(velto::test::XPointer& x,
                                                                                const velto::test::ShownWindow& window) {
    std::vector<std::tuple<unsigned long, unsigned long, unsigned long>> out;
    const auto items = x.cardinals(window, "_NET_WM_ICON");
    for (std::size_t at = 0; at + 2 <= items.size();) {
        const unsigned long w = items[at], h = items[at + 1];
        if (w == 0 || h == 0 || w * h > items.size() - at - 2) break;
        unsigned long seen = 0;
        for (std::size_t i = at + 2; i < at + 2 + w * h; ++i) seen += ((items[i] >> 24) & 0xFF) > 128 ? 1 : 0;
        out.emplace_back(w, h, seen);
        at += 2 + w * h;
    }
    return out;
}

TEST_F(ConnectTray, ThePanelHangingFromTheTrayStaysOutOfTaskbarsAndEveryWindowCarriesTheMark) {
    auto contains = [](const std::vector<std::string>& atoms, const char* atom) {
        return std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
    };
    auto expectMark = [](velto::test::XPointer& x, const velto::test::ShownWindow& window) {
        const auto icons = windowIcons(x, window);
        EXPECT_FALSE(icons.empty()) << window.title << " has no icon";
        bool large = false;
        for (const auto& [w, h, seen] : icons) {
            EXPECT_GT(seen, w * h / 10) << w << " px: the mark is missing";
            large = large || w >= 48;
        }
        EXPECT_TRUE(large) << "no icon large enough for a window switcher";
    };
    {
        SCOPED_TRACE("hanging from the tray");
        velto::test::TestWatcher watcher(loop, clock, bus.address());
        auto child = start(program, {}, environment);
        ASSERT_TRUE(watcher.waitForItems(1)) << child->errors();
        velto::test::BusPeer host(loop, clock, bus.address());
        ASSERT_TRUE(turnUntil([&] { return text(host, watcher.items().front(), "XAyatanaLabel") == "82%"; }));
        ASSERT_TRUE(click(host, watcher.items().front(), 640, 28));
        const auto shown = waitForPanel();
        ASSERT_TRUE(shown) << child->errors();
        velto::test::XPointer x(server.display());
        const auto panel = *shown;
        EXPECT_EQ(x.atoms(panel, "_NET_WM_WINDOW_TYPE"), (std::vector<std::string>{"_NET_WM_WINDOW_TYPE_UTILITY"}));
        const auto state = x.atoms(panel, "_NET_WM_STATE");
        EXPECT_TRUE(contains(state, "_NET_WM_STATE_SKIP_TASKBAR"));
        EXPECT_TRUE(contains(state, "_NET_WM_STATE_SKIP_PAGER"));
        expectMark(x, panel);
        end(*child);
    }
    {
        SCOPED_TRACE("a window of its own, with no tray");
        auto env = environment;
        env.erase("DBUS_SESSION_BUS_ADDRESS");
        auto child = start(program, {}, env);
        const auto shown = waitForPanel();
        ASSERT_TRUE(shown) << child->errors();
        velto::test::XPointer x(server.display());
        const auto panel = *shown;
        EXPECT_FALSE(contains(x.atoms(panel, "_NET_WM_WINDOW_TYPE"), "_NET_WM_WINDOW_TYPE_UTILITY"));
        EXPECT_FALSE(contains(x.atoms(panel, "_NET_WM_STATE"), "_NET_WM_STATE_SKIP_TASKBAR"));
        expectMark(x, panel);
        end(*child);
    }
}

TEST_F(ConnectTray, OnADesktopScaledTwiceTheWindowsAndTheIconAreTooAndThePanelStillHangsWhole) {
    environment["GDK_SCALE"] = "2";
    // Shown at the height of its content (the window opens 200 points high), and painted to its last row.
    auto shownWhole = [&] {
        const auto shown = waitForPanel([](const velto::test::ShownWindow& panel) { return panel.height != 400; });
        return shown && shown->height != 400 ? shown : std::nullopt;
    };
    {
        SCOPED_TRACE("a window of its own, with no tray");
        auto env = environment;
        env.erase("DBUS_SESSION_BUS_ADDRESS");
        auto child = start(program, {}, env);
        const auto panel = shownWhole();
        ASSERT_TRUE(panel) << child->errors();
        EXPECT_EQ(panel->width, 640);
        keepPicture(*panel, "panel-scaled-twice.png");
        velto::test::XPointer x(server.display());
        std::vector<unsigned long> iconSizes;
        for (const auto& [w, h, seen] : windowIcons(x, *panel)) iconSizes.push_back(w);
        EXPECT_EQ(iconSizes, (std::vector<unsigned long>{16, 24, 32, 48, 64, 96, 128}));
        end(*child);
    }
    {
        // Without GDK_SCALE, the desktop's dpi says it.
        SCOPED_TRACE("Xft.dpi 192");
        velto::test::XPointer x(server.display());
        ASSERT_TRUE(x.setResources("Xft.dpi:\t192\n"));
        auto env = environment;
        env.erase("DBUS_SESSION_BUS_ADDRESS");
        env.erase("GDK_SCALE");
        auto child = start(program, {}, env);
        const auto panel = shownWhole();
        x.setResources("");
        ASSERT_TRUE(panel) << child->errors();
        EXPECT_EQ(panel->width, 640);
        end(*child);
    }
    {
        SCOPED_TRACE("hanging from the tray");
        velto::test::TestWatcher watcher(loop, clock, bus.address());
        auto child = start(program, {}, environment);
        ASSERT_TRUE(watcher.waitForItems(1)) << child->errors();
        const std::string item = watcher.items().front();
        velto::test::BusPeer host(loop, clock, bus.address());
        ASSERT_TRUE(turnUntil([&] { return text(host, item, "XAyatanaLabel") == "82%"; })) << child->errors();
        std::vector<int> sizes;
        for (const auto& icon : icons(host, item)) {
            sizes.push_back(icon.width);
            EXPECT_GT(icon.seen, icon.width * icon.height / 10) << icon.width << " px: the mark is missing";
        }
        EXPECT_EQ(sizes, (std::vector<int>{16, 22, 24, 32, 44, 48, 64, 96}));
        // A tray drawn at scale 2 as well sends its own unscaled pixels: the click on the icon at (500, 56)
        // comes as (250, 28), and the panel hangs under the icon all the same.
        ASSERT_TRUE(click(host, item, 500, 56, std::pair{250, 28}));
        auto under = [](int x, int y) {
            return [x, y](const velto::test::ShownWindow& panel) { return panel.x == x && std::abs(panel.y - y) <= 8; };
        };
        auto panel = waitForPanel(under(500 - 320, 56));
        ASSERT_TRUE(panel) << child->errors();
        keepPicture(*panel, "tray-panel-scaled-twice-unscaled-tray.png");
        EXPECT_EQ(panel->width, 640);
        EXPECT_EQ(panel->x, 500 - 320) << "the panel hangs from the tray's own point, not the icon";
        EXPECT_NEAR(panel->y, 56, 8);
        ASSERT_TRUE(click(host, item, 500, 56, std::pair{250, 28}));
        ASSERT_TRUE(turnUntil([&] { return panels().empty(); })) << "a second click closes the panel";
        // Hung from a point at the right end of the top edge, sent in the screen's pixels: whole on the
        // 1280 pixels of the screen.
        ASSERT_TRUE(click(host, item, 1200, 28));
        panel = waitForPanel(under(1280 - 640, 28));
        ASSERT_TRUE(panel) << child->errors();
        keepPicture(*panel, "tray-panel-scaled-twice.png");
        EXPECT_EQ(panel->width, 640);
        EXPECT_EQ(panel->x, 1280 - 640);
        EXPECT_NEAR(panel->y, 28, 8);
        EXPECT_LE(panel->y + panel->height, 1024);
        end(*child);
    }
}

TEST_F(ConnectTray, WithoutATrayHostThePanelOpensAtLaunch) {
    enum class Tray { noBus, noWatcher, watcherWithoutHost };
    const struct {
        const char* what;
        Tray tray;
    } cases[] = {{"no session bus", Tray::noBus}, {"a bus with no watcher", Tray::noWatcher}, {"a watcher with no host", Tray::watcherWithoutHost}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto env = environment;
        if (c.tray == Tray::noBus) env.erase("DBUS_SESSION_BUS_ADDRESS");
        std::optional<velto::test::TestWatcher> watcher;
        if (c.tray == Tray::watcherWithoutHost) watcher.emplace(loop, clock, bus.address(), velto::test::TestWatcher::Options{false, true});
        auto child = start(program, {}, env);
        EXPECT_TRUE(turnUntil([&] { return panels().size() == 1; })) << child->errors();
        // Said once.
        const std::string errors = child->errors();
        const auto said = errors.find("No tray host");
        EXPECT_NE(said, std::string::npos) << errors;
        EXPECT_EQ(errors.find("No tray host", said + 1), std::string::npos) << errors;
        end(*child);
        EXPECT_TRUE(turnUntil([&] { return panels().empty(); }));
    }
}

// At login the desktop's tray often comes up after the application: the panel window waits for it a
// moment rather than flashing up and going again, and still opens when no tray comes.
TEST_F(ConnectTray, AtLoginATrayThatComesLateShowsTheItemWithNoWindowInBetween) {
    auto child = start(program, {"--at-login"}, environment);
    // The item has asked and found no watcher: the tray isn't there yet.
    ASSERT_TRUE(turnUntil([&] { return child->errors().find("No tray host") != std::string::npos; })) << child->errors();
    std::size_t windowsSeen = 0;
    auto noWindow = [&] {
        windowsSeen = std::max(windowsSeen, panels().size());
        return windowsSeen == 0;
    };
    // The tray comes a second later, as a desktop's starts after the login items.
    const auto trayComes = std::chrono::steady_clock::now() + 1s;
    while (std::chrono::steady_clock::now() < trayComes && noWindow()) std::this_thread::sleep_for(20ms);
    velto::test::TestWatcher watcher(loop, clock, bus.address());
    ASSERT_TRUE(watcher.waitForItems(1)) << child->errors();
    velto::test::BusPeer host(loop, clock, bus.address());
    ASSERT_TRUE(turnUntil([&] { return !noWindow() || text(host, watcher.items().front(), "XAyatanaLabel") == "82%"; }))
        << child->errors();
    // The item shows: a window that came meanwhile would be going now.
    const auto past = std::chrono::steady_clock::now() + 500ms;
    while (std::chrono::steady_clock::now() < past && noWindow()) std::this_thread::sleep_for(20ms);
    EXPECT_EQ(windowsSeen, 0u) << "the panel window flashed up at login";
    end(*child);
}

TEST_F(ConnectTray, AtLoginWithoutATrayThePanelStillOpens) {
    auto env = environment;
    env.erase("DBUS_SESSION_BUS_ADDRESS");
    auto child = start(program, {"--at-login"}, env);
    EXPECT_TRUE(turnUntil([&] { return panels().size() == 1; })) << child->errors();
    end(*child);
}

TEST_F(ConnectTray, WhenTheTrayGoesThePanelWindowOpens) {
    std::optional<velto::test::TestWatcher> watcher;
    watcher.emplace(loop, clock, bus.address());
    auto child = start(program, {}, environment);
    ASSERT_TRUE(watcher->waitForItems(1)) << child->errors();
    velto::test::BusPeer host(loop, clock, bus.address());
    ASSERT_TRUE(turnUntil([&] { return text(host, watcher->items().front(), "XAyatanaLabel") == "82%"; }));
    EXPECT_TRUE(panels().empty());
    watcher.reset();
    EXPECT_TRUE(turnUntil([&] { return panels().size() == 1; })) << child->errors();
    end(*child);
}

TEST_F(ConnectTray, TheIconComesBackWhenTheTrayRestartsAndItsObjectComesLate) {
    std::optional<velto::test::TestWatcher> watcher;
    watcher.emplace(loop, clock, bus.address());
    auto child = start(program, {}, environment);
    ASSERT_TRUE(watcher->waitForItems(1)) << child->errors();
    velto::test::BusPeer host(loop, clock, bus.address());
    ASSERT_TRUE(turnUntil([&] { return text(host, watcher->items().front(), "XAyatanaLabel") == "82%"; }));
    for (int restart = 0; restart < 2; ++restart) {
        SCOPED_TRACE(restart);
        watcher.reset();
        // The new tray takes its name before it has made its object: the item's first try is refused.
        watcher.emplace(loop, clock, bus.address(), velto::test::TestWatcher::Options{.exported = false});
        loop.runUntilIdle();
        watcher->exportObject();
        watcher->addHost();
        ASSERT_TRUE(watcher->waitForItems(1)) << child->errors();
        EXPECT_TRUE(turnUntil([&] { return text(host, watcher->items().front(), "XAyatanaLabel") == "82%"; }));
    }
    end(*child);
}

TEST_F(ConnectTray, AnUpdateAlertShowsInTheTraysPanelThatAskedForIt) {
    velto::test::TestWatcher watcher(loop, clock, bus.address());
    auto child = start(program, {}, environment);
    ASSERT_TRUE(watcher.waitForItems(1)) << child->errors();
    const std::string item = watcher.items().front();
    velto::test::BusPeer host(loop, clock, bus.address());
    ASSERT_TRUE(turnUntil([&] { return text(host, item, "XAyatanaLabel") == "82%"; }));
    ASSERT_TRUE(click(host, item, 640, 28));
    // Placed under the click once its height settled.
    const auto before = waitForPanel([](const velto::test::ShownWindow& panel) { return std::abs(panel.y - 28) <= 8; });
    ASSERT_TRUE(before) << child->errors();
    // "Check for updates…", the footer's first row; no update address is set, so the answer is an alert.
    {
        velto::test::XPointer x(server.display());
        ASSERT_TRUE(x.click(*before, 60, before->height - 43));
    }
    // Drawn at its new height: its last row is the window's light background, not the unpainted black.
    const auto grown = waitForPanel([&](const velto::test::ShownWindow& panel) { return panel.height > before->height + 30; }, 20s);
    ASSERT_TRUE(grown && grown->height > before->height + 30) << child->errors();
    keepPicture(*grown, "tray-panel-alert.png");
    EXPECT_EQ(grown->x, before->x) << "the alert is in the panel that asked, not in a window of its own";
    // Escape answers the alert's one button, as on the platform, and the panel stays open without it.
    {
        velto::test::XPointer x(server.display());
        ASSERT_TRUE(turnUntil([&] {
            const auto shown = panels();
            return shown.size() == 1 && x.focus(shown[0]);
        })) << "the panel never took the keyboard";
        ASSERT_TRUE(x.key("Escape"));
    }
    EXPECT_TRUE(turnUntil(
        [&] {
            const auto shown = panels();
            return shown.size() == 1 && shown[0].height == before->height;
        },
        20s))
        << "Escape closed the panel or left the alert";
    end(*child);
}

TEST_F(ConnectTray, ThePanelWindowKeepsItsContentsSize) {
    if (!fs::exists("/usr/bin/xprop")) GTEST_SKIP() << "No xprop to read the window's size hints";
    auto env = environment;
    env.erase("DBUS_SESSION_BUS_ADDRESS");
    auto child = start(program, {}, env);
    ASSERT_TRUE(waitForPanel()) << child->errors();
    const fs::path hints = temp / "hints";
    // The panel may still be fitting its height to what it shows: the hints follow the size it settles on.
    std::string said;
    const bool fits = turnUntil([&] {
        const auto shown = panels();
        if (shown.size() != 1) return false;
        const std::string read = "DISPLAY=" + server.display() + " xprop -id " + std::to_string(shown[0].id) +
                                 " WM_NORMAL_HINTS > " + hints.string() + " 2>&1";
        if (std::system(read.c_str()) != 0) return false;
        said = velto::test::readWholeFile(hints);
        const std::string size = "320 by " + std::to_string(shown[0].height);
        // A window manager offers no handle to make it larger than what it shows.
        return said.find("maximum size: " + size) != std::string::npos &&
               said.find("minimum size: " + size) != std::string::npos;
    });
    EXPECT_TRUE(fits) << said;
    end(*child);
}

TEST_F(ConnectTray, WhenTheTraysHostLeavesThePanelWindowOpens) {
    velto::test::TestWatcher watcher(loop, clock, bus.address(), velto::test::TestWatcher::Options{.host = false});
    auto child = start(program, {}, environment);
    ASSERT_TRUE(turnUntil([&] { return panels().size() == 1; })) << child->errors();
    {
        velto::test::XPointer x(server.display());
        ASSERT_TRUE(x.close(panels().front()));
    }
    ASSERT_TRUE(turnUntil([&] { return panels().empty(); }));
    auto host = std::make_unique<velto::test::BusPeer>(loop, clock, bus.address());
    ASSERT_TRUE(registerHost(*host));
    ASSERT_TRUE(turnUntil([&] { return child->errors().find("Shown in the tray") != std::string::npos; })) << child->errors();
    EXPECT_TRUE(panels().empty());
    // The watcher forgets the host without a word; the item notices all the same.
    host.reset();
    EXPECT_TRUE(turnUntil([&] { return panels().size() == 1; })) << child->errors();
    end(*child);
}

// A panel window, once on screen, stays until the person closes it: a tray that comes later shows the item
// beside it rather than taking the window away, whether it stood in for the tray or was asked for (here by
// starting the application again).
TEST_F(ConnectTray, APanelWindowOnScreenStaysWhenTheTrayComesLater) {
    for (bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "asked for" : "standing in");
        velto::test::TestWatcher watcher(loop, clock, bus.address(), velto::test::TestWatcher::Options{.host = false});
        auto child = start(program, {}, environment);
        ASSERT_TRUE(turnUntil([&] { return panels().size() == 1; })) << child->errors();
        if (asked) {
            auto again = start(program, {}, environment);
            ASSERT_EQ(again->wait(), 0) << again->errors();
            ASSERT_TRUE(turnUntil([&] { return child->errors().find("Took the asks of another copy") != std::string::npos; }))
                << child->errors();
        }
        auto host = std::make_unique<velto::test::BusPeer>(loop, clock, bus.address());
        ASSERT_TRUE(registerHost(*host));
        ASSERT_TRUE(turnUntil([&] { return child->errors().find("Shown in the tray") != std::string::npos; })) << child->errors();
        ASSERT_TRUE(watcher.waitForItems(1)) << child->errors();
        // A click on the item brings the window forward (it takes the keyboard from the root) rather than
        // hanging a second panel beside it: the window stayed, and only it shows.
        const auto window = panels();
        ASSERT_EQ(window.size(), 1u);
        velto::test::XPointer x(server.display());
        ASSERT_TRUE(x.focusRoot());
        ASSERT_TRUE(click(*host, watcher.items().front(), 640, 28));
        EXPECT_TRUE(turnUntil([&] { return x.focused(window[0]); })) << child->errors();
        const auto shown = panels();
        ASSERT_EQ(shown.size(), 1u) << "a second panel hangs beside the window";
        EXPECT_EQ(shown[0].id, window[0].id);
        end(*child);
    }
}

// At a start from the login entry, a tray's watcher on the bus without a host yet is a tray still
// starting: the window waits for its host past the usual moment, and none shows when the host comes.
TEST_F(ConnectTray, AtLoginATrayWhoseHostComesLateShowsTheItemWithNoWindowInBetween) {
    velto::test::TestWatcher watcher(loop, clock, bus.address(), velto::test::TestWatcher::Options{.host = false});
    auto child = start(program, {"--at-login"}, environment);
    ASSERT_TRUE(watcher.waitForItems(1)) << child->errors();
    std::size_t windowsSeen = 0;
    auto noWindow = [&] {
        windowsSeen = std::max(windowsSeen, panels().size());
        return windowsSeen == 0;
    };
    // The host comes 7 s after the start, past the moment a tray with no watcher yet is given.
    const auto hostComes = std::chrono::steady_clock::now() + 7s;
    // The watcher answers the item meanwhile.
    while (std::chrono::steady_clock::now() < hostComes && noWindow()) {
        loop.runUntilIdle();
        std::this_thread::sleep_for(20ms);
    }
    auto host = std::make_unique<velto::test::BusPeer>(loop, clock, bus.address());
    ASSERT_TRUE(registerHost(*host));
    ASSERT_TRUE(turnUntil([&] { return !noWindow() || child->errors().find("Shown in the tray") != std::string::npos; }))
        << child->errors();
    const auto past = std::chrono::steady_clock::now() + 500ms;
    while (std::chrono::steady_clock::now() < past && noWindow()) std::this_thread::sleep_for(20ms);
    EXPECT_EQ(windowsSeen, 0u) << "the panel window showed while the tray's host was on its way";
    end(*child);
}

TEST(ConnectDesktopEntry, HandsTheSchemesAddressesToTheInstalledProgram) {
    const std::string entry = velto::test::readWholeFile(desktopEntry);
    EXPECT_NE(entry.find("\nMimeType=x-scheme-handler/velto-connect;\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("Velto Connect.app/Contents/MacOS/Velto Connect\" %u\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nExec=\""), std::string::npos) << entry;
}

// A tray that restarts and shows its own items: it says nothing once its object is there, and the icon
// comes back all the same.
TEST_F(ConnectTray, TheIconComesBackWhenARestartedTraysObjectComesLateAndNoHostRegisters) {
    std::optional<velto::test::TestWatcher> watcher;
    watcher.emplace(loop, clock, bus.address());
    auto child = start(program, {}, environment);
    ASSERT_TRUE(watcher->waitForItems(1)) << child->errors();
    velto::test::BusPeer host(loop, clock, bus.address());
    ASSERT_TRUE(turnUntil([&] { return text(host, watcher->items().front(), "XAyatanaLabel") == "82%"; }));
    watcher.reset();
    watcher.emplace(loop, clock, bus.address(), velto::test::TestWatcher::Options{.exported = false});
    ASSERT_TRUE(turnUntil([&] { return child->errors().find("The tray's watcher refused the item") != std::string::npos; }))
        << child->errors();
    watcher->exportObject();
    ASSERT_TRUE(watcher->waitForItems(1)) << child->errors();
    EXPECT_TRUE(turnUntil([&] { return text(host, watcher->items().front(), "XAyatanaLabel") == "82%"; }));
    EXPECT_TRUE(turnUntil([&] { return child->errors().find("Shown in the tray", child->errors().find("refused")) != std::string::npos; }))
        << child->errors();
    end(*child);
}

}  // namespace
}  // namespace velto::connect
