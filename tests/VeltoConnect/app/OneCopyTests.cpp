// One copy per place: the lock and socket in a private runtime folder, the newcomer's hand-over and what
// the holder takes from it.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <csignal>
#include <fcntl.h>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

#include "Platform/dispatch/BackgroundPool.h"
#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/foundation/PrivateFolder.h"
#include "Platform/log/LogCapture.h"
#include "VeltoConnect/app/OneCopy.h"
#include "tests/support/Forked.h"
#include "tests/support/TempDir.h"

namespace velto::connect {
namespace {

namespace fs = std::filesystem;
using velto::test::Forked;
using Outcome = OneCopy::Claim::Outcome;

// The claim holds the place.
bool holds(const OneCopy::Claim& claim) { return claim.copy && claim.copy->holds(); }

struct OneCopyTest : ::testing::Test {
    velto::test::TempDir temp;
    fs::path runtime() const { return temp / "run"; }
    fs::path bundle() const { return temp / "Applications/Velto Connect.app"; }
    OneCopyTest() {
        fs::create_directories(runtime());
        ::chmod(runtime().c_str(), 0700);
        fs::create_directories(bundle());
    }
    // A connection to the holder's socket, left open; -1 when it fails.
    static int dial(const fs::path& socket) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, socket.c_str());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    static void write(int fd, const std::string& bytes) {
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Writes raw bytes to the holder's socket, as a stranger might.
    void send(const fs::path& socket, const std::string& bytes) {
        int fd = dial(socket);
        ASSERT_GE(fd, 0);
        write(fd, bytes);
        ::close(fd);
    }
    // The holder has hung up on this connection.
    static bool hungUp(int fd) {
        char byte;
        const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }

    // A later copy's claim, made on a thread of its own as another process would make it, while the
    // holder answers here: a holder that answers nothing keeps a newcomer waiting for its answer limit.
    static OneCopy::Claim claimBeside(const fs::path& runtime, const fs::path& place, std::vector<std::string> asks,
                                      const std::function<void()>& answer) {
        std::optional<OneCopy::Claim> out;
        std::atomic<bool> done{false};
        std::thread copy([&] {
            out.emplace(OneCopy::claim(runtime, place, asks));
            done = true;
        });
        while (!done) {
            answer();
            std::this_thread::yield();
        }
        copy.join();
        return std::move(*out);
    }
    // The same, with the holder taking what comes on this thread; what it took lands in `took`.
    static OneCopy::Claim claimBeside(const fs::path& runtime, const fs::path& place, std::vector<std::string> asks,
                                      OneCopy& holder, std::optional<std::vector<std::string>>& took) {
        return claimBeside(runtime, place, std::move(asks), [&] {
            if (auto asked = holder.take()) took = std::move(asked);
        });
    }
    // The same, with the holder listening on the loop.
    OneCopy::Claim claimBeside(std::vector<std::string> asks) {
        return claimBeside(runtime(), bundle(), std::move(asks), [&] { loop.runUntilIdle(); });
    }

    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date::fromUnix(1741082400)};
    platform::BackgroundPool pool{loop};
};

TEST_F(OneCopyTest, ThePlaceIsTheResolvedBundlePath) {
    fs::create_directory_symlink(bundle(), temp / "link.app");
    const auto key = OneCopy::placeKey(bundle());
    EXPECT_EQ(key.size(), 32u);
    EXPECT_EQ(OneCopy::placeKey(bundle().string() + "/"), key);
    EXPECT_EQ(OneCopy::placeKey(temp / "link.app"), key);
    EXPECT_NE(OneCopy::placeKey(temp / "Copy/Velto Connect.app"), key);
}

TEST_F(OneCopyTest, ThePlaceKeyIsTheOneEarlierVersionsMade) {
    // A running copy of another version must find the same lock and socket: the first half of the
    // path's SHA-256 in hex.
    EXPECT_EQ(OneCopy::placeKey("/nonexistent/Velto Connect.app"), "24cc238a7c0ae094e5bdd48b6dda3b67");
}

TEST_F(OneCopyTest, ALaterCopyFromTheSamePlaceHandsOverItsAsksAndLearnsTheHoldersPid) {
    auto first = OneCopy::claim(runtime(), bundle(), {});
    ASSERT_TRUE(holds(first));
    EXPECT_FALSE(first.copy->take()) << "no newcomer yet";
    struct stat st {};
    ASSERT_EQ(::lstat(first.copy->socketPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    std::optional<std::vector<std::string>> took;
    auto second = claimBeside(runtime(), temp / "link.app/../Applications/Velto Connect.app", {"panel", "away"},
                              *first.copy, took);
    EXPECT_EQ(second.outcome, Outcome::handedOver);
    EXPECT_EQ(second.other, ::getpid());
    EXPECT_EQ(took, (std::vector<std::string>{"panel", "away"}));

    auto third = claimBeside(runtime(), bundle(), {}, *first.copy, took);
    EXPECT_EQ(third.other, ::getpid());
    EXPECT_EQ(took, std::vector<std::string>{"reopen"}) << "a start without asks is a reopen";

    fs::create_directories(temp / "Copy/Velto Connect.app");
    auto copied = OneCopy::claim(runtime(), temp / "Copy/Velto Connect.app", {});
    EXPECT_TRUE(holds(copied)) << "another place keeps running";

    const fs::path socket = first.copy->socketPath();
    first.copy.reset();
    EXPECT_FALSE(fs::exists(socket)) << "the socket goes with its holder";
    auto after = OneCopy::claim(runtime(), bundle(), {});
    EXPECT_TRUE(holds(after));
}

TEST_F(OneCopyTest, TheHolderTakesOnlyKnownWordsOfAShortMessage) {
    auto holder = OneCopy::claim(runtime(), bundle(), {});
    ASSERT_TRUE(holds(holder));
    send(holder.copy->socketPath(), "away\nrm -rf /\nwelcome\n\n");
    EXPECT_EQ(holder.copy->take(), (std::vector<std::string>{"away", "welcome"}));
    send(holder.copy->socketPath(), std::string(OneCopy::largestMessage + 1, 'p'));
    EXPECT_FALSE(holder.copy->take()) << "too long";
    send(holder.copy->socketPath(), "panel");
    EXPECT_EQ(holder.copy->take(), std::vector<std::string>{"panel"}) << "and the next one is still heard";
}

TEST_F(OneCopyTest, TheHolderHearsNewcomersOnTheMainLoop) {
    std::vector<std::vector<std::string>> heard;
    {
        auto holder = OneCopy::claim(runtime(), bundle(), {});
        ASSERT_TRUE(holds(holder));
        holder.copy->listen(loop, clock, pool, {.onAsks = [&](std::vector<std::string> asks) { heard.push_back(std::move(asks)); }});
        EXPECT_EQ(claimBeside({"away"}).other, ::getpid());
        ASSERT_TRUE(loop.runUntil([&] { return heard.size() == 1; }));
        EXPECT_EQ(claimBeside({}).other, ::getpid());
        ASSERT_TRUE(loop.runUntil([&] { return heard.size() == 2; }));
    }
    loop.runUntilIdle();
    EXPECT_EQ(heard, (std::vector<std::vector<std::string>>{{"away"}, {"reopen"}}));
}

TEST_F(OneCopyTest, ANewcomerThatSaysNothingHoldsUpNeitherTheLoopNorTheOthers) {
    auto holder = OneCopy::claim(runtime(), bundle(), {});
    ASSERT_TRUE(holds(holder));
    std::vector<std::vector<std::string>> heard;
    holder.copy->listen(loop, clock, pool, {.onAsks = [&](std::vector<std::string> asks) { heard.push_back(std::move(asks)); }});
    const fs::path socket = holder.copy->socketPath();

    const int silent = dial(socket);
    const int slow = dial(socket);
    const int chatty = dial(socket);
    ASSERT_GE(silent, 0);
    ASSERT_GE(slow, 0);
    ASSERT_GE(chatty, 0);
    write(slow, "aw");
    write(chatty, std::string(OneCopy::largestMessage + 1, 'p'));
    // Waiting on any of them would keep this newcomer waiting too.
    EXPECT_EQ(claimBeside({"welcome"}).other, ::getpid());
    ASSERT_TRUE(loop.runUntil([&] { return heard.size() == 1; }));
    EXPECT_EQ(heard.back(), std::vector<std::string>{"welcome"});
    ASSERT_TRUE(loop.runUntil([&] { return hungUp(chatty); })) << "too long a message is dropped at once";
    EXPECT_FALSE(hungUp(silent)) << "still listened to, and nothing waited for it";

    write(slow, "ay\n");
    ::shutdown(slow, SHUT_WR);
    ASSERT_TRUE(loop.runUntil([&] { return heard.size() == 2; }));
    EXPECT_EQ(heard.back(), std::vector<std::string>{"away"}) << "a message in pieces is heard whole";

    clock.advance(OneCopy::readLimit);
    EXPECT_TRUE(hungUp(silent)) << "dropped once its time is up";
    loop.runUntilIdle();
    EXPECT_EQ(heard.size(), 2u) << "and not heard";
    for (int fd : {silent, slow, chatty}) ::close(fd);
}

// Any program of this user can reach the socket, as any web page can open an address: a start that comes
// from anything but another copy of this program asks for the welcome window instead. The other copy
// waits for the holder to hang up, so it is still there to be looked at.
TEST_F(OneCopyTest, OnlyAnotherCopyOfThisProgramAsksForAStart) {
    auto holder = OneCopy::claim(runtime(), bundle(), {});
    ASSERT_TRUE(holds(holder));
    std::vector<std::vector<std::string>> heard;
    holder.copy->listen(loop, clock, pool, {.onAsks = [&](std::vector<std::string> asks) { heard.push_back(std::move(asks)); }});

    std::optional<pid_t> other;
    std::thread copy([&] { other = OneCopy::claim(runtime(), bundle(), {"panel", "start"}).other; });
    ASSERT_TRUE(loop.runUntil([&] { return heard.size() == 1; }));
    copy.join();
    EXPECT_EQ(other, ::getpid());
    EXPECT_EQ(heard.back(), (std::vector<std::string>{"panel", "start"}));

    // Another program of this user: zsh speaking to the socket.
    const std::string script = "zmodload zsh/net/socket && zsocket \"$1\" && print -r -- $'away\\nstart' >&$REPLY";
    const std::string path = holder.copy->socketPath().string();
    std::vector<const char*> argv{"/bin/zsh", "-f", "-c", script.c_str(), "stranger", path.c_str(), nullptr};
    std::vector<const char*> envp{"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8", nullptr};
    const pid_t stranger = ::fork();
    ASSERT_GE(stranger, 0);
    if (stranger == 0) {
        ::execve(argv[0], const_cast<char* const*>(argv.data()), const_cast<char* const*>(envp.data()));
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(stranger, &status, 0), stranger);
    ASSERT_EQ(status, 0) << "zsh couldn't reach the socket";
    ASSERT_TRUE(loop.runUntil([&] { return heard.size() == 2; }));
    EXPECT_EQ(heard.back(), (std::vector<std::string>{"away", "welcome"}));
}

// Without a runtime folder of the session, another user of this computer may already hold the name the
// temporary folder would give. Whatever stands there, this user still gets one private folder, the same
// each time, and a second copy still finds the first.
TEST_F(OneCopyTest, ANameTakenInTheTemporaryFolderLeavesTheGuardOn) {
    const uid_t stranger = ::geteuid() == 0 ? 65534 : ::geteuid();
    struct Case {
        const char* name;
        std::function<void(const fs::path& taken)> take;
    };
    const Case cases[] = {
        {"nothing there", [](const fs::path&) {}},
        {"another owner's folder",
         [stranger](const fs::path& taken) {
             fs::create_directory(taken);
             ::chmod(taken.c_str(), 0700);
             ASSERT_EQ(::chown(taken.c_str(), stranger, stranger), 0);
         }},
        {"an open folder",
         [](const fs::path& taken) {
             fs::create_directory(taken);
             ::chmod(taken.c_str(), 0755);
         }},
        {"a link to a private folder",
         [this](const fs::path& taken) {
             fs::create_directory(temp / "theirs");
             ::chmod((temp / "theirs").c_str(), 0700);
             fs::create_directory_symlink(temp / "theirs", taken);
         }},
        {"a link to nowhere", [this](const fs::path& taken) { fs::create_symlink(temp / "nowhere", taken); }},
        {"a file", [](const fs::path& taken) { std::ofstream(taken) << "x"; }},
    };
    std::optional<fs::path> first;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        velto::test::TempDir tmp;
        const fs::path taken = tmp / ("velto-" + std::to_string(::geteuid()));
        c.take(taken);
        if (::geteuid() != 0 && std::string(c.name) == "another owner's folder") continue;
        const platform::Environment env{{"HOME", (temp / "home").string()}, {"TMPDIR", tmp.path().string()}};
        const auto runtime = platform::runtimeFolder(env);
        ASSERT_TRUE(runtime);
        EXPECT_TRUE(platform::isPrivateFolder(*runtime));
        if (!first) first = runtime;
        EXPECT_EQ(runtime, first) << "the same folder whatever the temporary folder holds";

        auto holder = OneCopy::claim(*runtime, bundle(), {});
        ASSERT_TRUE(holds(holder));
        std::optional<std::vector<std::string>> took;
        auto second = claimBeside(*runtime, bundle(), {"panel"}, *holder.copy, took);
        EXPECT_EQ(second.outcome, Outcome::handedOver);
        EXPECT_EQ(second.other, ::getpid());
        EXPECT_EQ(took, std::vector<std::string>{"panel"});
    }
}

TEST_F(OneCopyTest, AnOpenRuntimeFolderIsNotUsed) {
    ::chmod(runtime().c_str(), 0755);
    auto claim = OneCopy::claim(runtime(), bundle(), {});
    EXPECT_EQ(claim.outcome, Outcome::unusable);
    EXPECT_FALSE(claim.copy);
    EXPECT_TRUE(fs::is_empty(runtime()));
}


// The limits of a claim whose holder is stuck, or keeps the place after it hung up, on purpose: it is
// looked at once, and its end on SIGTERM is waited for as long as a busy machine may need.
const OneCopy::Terms quick{.answer = platform::Duration{0}, .end = platform::Duration{20}, .letGo = platform::Duration{0}};

// Takes the place in `runtime`, then stays without answering anyone.
void holdStuck(const fs::path& runtime, const fs::path& bundle, const std::function<void(pid_t)>& tell) {
    auto claim = OneCopy::claim(runtime, bundle, {});
    if (!holds(claim)) ::_exit(3);
    new OneCopy(std::move(*claim.copy));  // kept until the process ends
    tell(::getpid());
}

// A folder below `base` whose path is `length` bytes long, private.
fs::path folderOfLength(const fs::path& base, std::size_t length) {
    fs::path out = base;
    for (std::size_t left = length - base.string().size(); left > 0;) {
        std::size_t n = std::min<std::size_t>(left - 1, 200);
        if (left - (n + 1) == 1) --n;
        out /= std::string(n, 'd');
        left -= n + 1;
    }
    fs::create_directories(out);
    ::chmod(out.c_str(), 0700);
    return out;
}

// An address holds 107 bytes of path: the socket's path around that, and far past it.
TEST_F(OneCopyTest, ALaterCopyHandsOverAndTakesOverAtAnyFolderLength) {
    const std::size_t socketName = std::string("/velto-connect-.sock").size() + 32;
    for (std::size_t length : {90u, 106u, 107u, 108u, 109u, 160u, 400u}) {
        SCOPED_TRACE(length);
        velto::test::TempDir base;
        ASSERT_LT(base.path().string().size() + socketName + 2, 90u) << "the temporary folder's path is too long here";
        const fs::path runtime = folderOfLength(base.path(), length - socketName);
        ASSERT_EQ((runtime / "velto-connect-").string().size() + 32 + 5, length);

        {
            auto holder = OneCopy::claim(runtime, bundle(), {});
            ASSERT_TRUE(holds(holder));
            EXPECT_GE(holder.copy->listener(), 0) << "the holder listens";
            EXPECT_EQ(holder.copy->socketPath().string().size(), length);
            std::optional<std::vector<std::string>> took;
            auto later = claimBeside(runtime, bundle(), {"away"}, *holder.copy, took);
            EXPECT_FALSE(holds(later));
            EXPECT_EQ(later.other, ::getpid());
            EXPECT_EQ(took, std::vector<std::string>{"away"});
        }

        Forked stuck([&](const auto& tell) { holdStuck(runtime, bundle(), tell); });
        ASSERT_EQ(stuck.told, stuck.pid);
        auto taking = OneCopy::claim(runtime, bundle(), {}, quick);
        EXPECT_EQ(taking.outcome, Outcome::tookFromStuck) << "a stuck holder is taken over";
        EXPECT_TRUE(holds(taking));
        EXPECT_EQ(taking.other, stuck.pid);
        EXPECT_EQ(stuck.endingSignal(), SIGTERM);
    }
}

// The socket names whoever called listen(), which may have gone or may hold nothing: only a process of
// this program that holds the lock is ended.
TEST_F(OneCopyTest, ATakeOverEndsOnlyAProcessOfThisProgramThatHoldsThePlace) {
    const std::string stem = "velto-connect-" + OneCopy::placeKey(bundle());
    const fs::path lockPath = runtime() / (stem + ".lock"), socketPath = runtime() / (stem + ".sock");
    const auto lockIt = [lockPath] {
        const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT, 0600);
        if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) ::_exit(3);
    };
    // Listens on the place's socket and never answers.
    const auto listenDeaf = [socketPath](const std::function<void(pid_t)>& tell) {
        ::unlink(socketPath.c_str());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, socketPath.c_str());
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) ::_exit(3);
        tell(::getpid());
    };

    {
        SCOPED_TRACE("the copy that listened is gone, and the one it left holding the place is stuck");
        Forked listened([&](const auto& tell) {
            lockIt();
            listenDeaf([](pid_t) {});
            const pid_t left = ::fork();
            if (left == 0) {
                ::alarm(30);
                tell(::getpid());
                for (;;) ::pause();
            }
            ::_exit(0);
        });
        ASSERT_GT(listened.told, 0);
        ASSERT_EQ(listened.endingSignal(), 0) << "gone by itself";
        auto claim = OneCopy::claim(runtime(), bundle(), {}, quick);
        EXPECT_EQ(claim.outcome, Outcome::tookFromStuck);
        EXPECT_EQ(claim.other, listened.told);
    }
    {
        SCOPED_TRACE("a copy that listens without holding the place");
        Forked holder([&](const auto& tell) {
            lockIt();
            tell(::getpid());
        });
        Forked listener(listenDeaf);
        ASSERT_EQ(listener.told, listener.pid);
        auto claim = OneCopy::claim(runtime(), bundle(), {}, quick);
        EXPECT_EQ(claim.outcome, Outcome::tookFromStuck);
        EXPECT_EQ(claim.other, holder.pid);
        EXPECT_EQ(holder.endingSignal(), SIGTERM);
        EXPECT_TRUE(listener.running());
    }
    {
        SCOPED_TRACE("a copy that holds the place but can't listen is named, and left running");
        fs::remove(socketPath);
        fs::create_directory(socketPath);
        Forked holder([&](const auto& tell) { holdStuck(runtime(), bundle(), tell); });
        ASSERT_EQ(holder.told, holder.pid);
        auto claim = OneCopy::claim(runtime(), bundle(), {"panel"}, quick);
        EXPECT_EQ(claim.outcome, Outcome::handedOver);
        EXPECT_EQ(claim.other, holder.pid);
        EXPECT_TRUE(holder.running());
        fs::remove(socketPath);
    }
    {
        SCOPED_TRACE("another program holds the place");
        Forked holder([&](const auto& tell) {
            lockIt();
            tell(::getpid());
            const char* argv[] = {"/bin/sleep", "30", nullptr};
            ::execv(argv[0], const_cast<char* const*>(argv));
            ::_exit(127);
        });
        Forked listener(listenDeaf);
        ASSERT_EQ(listener.told, listener.pid);
        // The other program is running once it names itself so.
        const std::string exe = "/proc/" + std::to_string(holder.pid) + "/exe";
        for (std::error_code ec; fs::read_symlink(exe, ec).filename() != "sleep";) {
            ASSERT_TRUE(holder.running()) << "sleep didn't start";
            std::this_thread::yield();
        }
        auto claim = OneCopy::claim(runtime(), bundle(), {}, quick);
        EXPECT_EQ(claim.outcome, Outcome::besideStranger);
        EXPECT_TRUE(holder.running());
        EXPECT_TRUE(listener.running());
    }
}

// The place's lock and socket as any holder takes them, of this program or another, this version or an
// older one: on descriptors that an exec keeps.
struct Place {
    fs::path lock, socket;
    Place(const fs::path& runtime, const fs::path& bundle) {
        const std::string stem = "velto-connect-" + OneCopy::placeKey(bundle);
        lock = runtime / (stem + ".lock");
        socket = runtime / (stem + ".sock");
    }
    int lockIt() const {
        const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT, 0600);
        if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) ::_exit(3);
        return fd;
    }
    int listenOn() const {
        ::unlink(socket.c_str());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, socket.c_str());
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) ::_exit(3);
        return fd;
    }
    // Takes one newcomer's whole message without a word back.
    static int hearOne(int listener) {
        const int fd = ::accept(listener, nullptr, nullptr);
        char buffer[256];
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
        return fd;
    }
};

// Runs `program` (a path of this test's choosing) once it stands; the test waits until it runs.
void runProgram(Forked& forked, const fs::path& program) {
    const std::string exe = "/proc/" + std::to_string(forked.pid) + "/exe";
    for (std::error_code ec; fs::read_symlink(exe, ec) != program;) {
        ASSERT_TRUE(forked.running()) << program << " didn't start";
        std::this_thread::yield();
    }
}

[[noreturn]] void execSleep(const fs::path& program) {
    const char* argv[] = {"sleep", "30", nullptr};
    ::execv(program.c_str(), const_cast<char* const*>(argv));
    ::_exit(127);
}

// A holder that hangs up without an answer is ending, whether it closed the connection, its socket or
// died: the newcomer takes the place once it comes free, rather than quitting with nothing left running.
// Only an older version hangs up and keeps the place: that hang-up is its answer.
TEST_F(OneCopyTest, OnlyAnAnswerIsAHandOverAndAHolderThatEndsLeavesItsPlace) {
    const Place place(runtime(), bundle());
    struct Case {
        const char* what;
        std::function<void(const std::function<void(pid_t)>& tell)> holder;
        bool taken;
    };
    const Case cases[] = {
        {"hangs up, then lets go",
         [&](const auto& tell) {
             const int lock = place.lockIt();
             const int listener = place.listenOn();
             tell(::getpid());
             ::close(Place::hearOne(listener));
             ::close(listener);
             ::close(lock);
         },
         true},
        {"dies with the message unanswered",
         [&](const auto& tell) {
             place.lockIt();
             const int listener = place.listenOn();
             tell(::getpid());
             Place::hearOne(listener);
             ::_exit(0);
         },
         true},
        {"closes its socket with the newcomer not yet let in",
         [&](const auto& tell) {
             const int lock = place.lockIt();
             const int listener = place.listenOn();
             tell(::getpid());
             pollfd waiting{listener, POLLIN, 0};
             while (::poll(&waiting, 1, -1) != 1) {
             }
             ::close(listener);
             ::unlink(place.socket.c_str());
             ::close(lock);
         },
         true},
        {"has no socket and lets go a moment later",
         [&](const auto& tell) {
             const int lock = place.lockIt();
             ::unlink(place.socket.c_str());
             tell(::getpid());
             ::usleep(300000);
             ::close(lock);
         },
         true},
        {"an older version: hangs up and keeps the place",
         [&](const auto& tell) {
             place.lockIt();
             const int listener = place.listenOn();
             tell(::getpid());
             for (;;) ::close(Place::hearOne(listener));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Forked holder(c.holder);
        ASSERT_EQ(holder.told, holder.pid);
        const platform::Duration letGo = c.taken ? platform::Duration{20} : platform::Duration{0};
        auto claim = OneCopy::claim(runtime(), bundle(), {"panel"}, {.answer = platform::Duration{20}, .letGo = letGo});
        EXPECT_EQ(claim.outcome, c.taken ? Outcome::tookFromEnding : Outcome::handedOver);
        EXPECT_EQ(claim.other, holder.pid);
        if (holds(claim)) EXPECT_GE(claim.copy->listener(), 0) << "and listens in its place";
    }
}

// A copy starting on a busy machine answers only once its loop runs: while it goes on working it is given
// the answer's time again; one that only waits is stuck.
TEST_F(OneCopyTest, AHolderAtWorkIsGivenTimeToAnswerAndOneThatOnlyWaitsIsStuck) {
    const Place place(runtime(), bundle());
    const auto answerLate = [&](bool working) {
        return [&place, working](const std::function<void(pid_t)>& tell) {
            place.lockIt();
            const int listener = place.listenOn();
            tell(::getpid());
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            if (working)
                for (volatile std::uint64_t spin = 0; std::chrono::steady_clock::now() < until; spin = spin + 1) {
                }
            else
                std::this_thread::sleep_until(until);
            const int fd = Place::hearOne(listener);
            (void)::write(fd, "taken\n", 6);
            for (;;) ::pause();
        };
    };
    const struct {
        const char* what;
        bool working;
        Outcome outcome;
    } cases[] = {{"works, then answers", true, Outcome::handedOver}, {"waits, then answers", false, Outcome::tookFromStuck}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Forked holder(answerLate(c.working));
        ASSERT_EQ(holder.told, holder.pid);
        auto claim = OneCopy::claim(runtime(), bundle(), {"panel"},
                                    {.answer = platform::Duration{0.5}, .end = platform::Duration{20}, .letGo = platform::Duration{0}});
        EXPECT_EQ(claim.outcome, c.outcome);
        EXPECT_EQ(claim.other, holder.pid);
    }
}

// An update swaps the program file under a running copy: the stuck copy still runs this program, by its
// path, and is taken over; a copy that isn't this program and can't be ended is run beside, until the place
// comes free at a look at the lock.
TEST_F(OneCopyTest, AStuckCopyWhoseProgramFileWasSwappedIsTakenOver) {
    const Place place(runtime(), bundle());
    const fs::path program = bundle() / "Contents/MacOS/velto-connect";
    fs::create_directories(program.parent_path());
    fs::copy_file("/bin/sleep", program);
    Forked stuck([&](const auto& tell) {
        place.lockIt();
        place.listenOn();
        tell(::getpid());
        execSleep(program);
    });
    ASSERT_EQ(stuck.told, stuck.pid);
    runProgram(stuck, program);
    fs::copy_file("/bin/sleep", program.string() + ".new");
    fs::rename(program.string() + ".new", program);

    OneCopy::Terms terms = quick;
    terms.program = program;
    auto claim = OneCopy::claim(runtime(), bundle(), {}, terms);
    EXPECT_EQ(claim.outcome, Outcome::tookFromStuck);
    EXPECT_EQ(claim.other, stuck.pid);
    EXPECT_EQ(stuck.endingSignal(), SIGTERM);
}

TEST_F(OneCopyTest, ACopyBesideAHolderItCouldntEndTakesThePlaceOnceItIsFree) {
    const Place place(runtime(), bundle());
    Forked holder([&](const auto& tell) {
        place.lockIt();
        tell(::getpid());
        execSleep("/bin/sleep");
    });
    ASSERT_EQ(holder.told, holder.pid);
    runProgram(holder, fs::canonical("/bin/sleep"));

    auto claim = OneCopy::claim(runtime(), bundle(), {}, quick);
    ASSERT_EQ(claim.outcome, Outcome::besideStranger);
    ASSERT_TRUE(claim.copy);
    EXPECT_EQ(claim.other, holder.pid);
    OneCopy& beside = *claim.copy;
    EXPECT_FALSE(beside.holds());
    std::vector<std::vector<std::string>> heard;
    beside.listen(loop, clock, pool, {.onAsks = [&](std::vector<std::string> asks) { heard.push_back(std::move(asks)); }});
    clock.advance(OneCopy::lookEvery);
    EXPECT_FALSE(beside.holds()) << "still held";
    EXPECT_LT(beside.listener(), 0);
    // No one answered its hand-over; the next look is set once that is known.
    ASSERT_TRUE(loop.runUntil([&] { return clock.pendingTimers() == 1; }, platform::Duration{20}));

    ::kill(holder.pid, SIGKILL);
    EXPECT_EQ(holder.endingSignal(), SIGKILL);
    clock.advance(OneCopy::lookEvery);
    ASSERT_TRUE(beside.holds()) << "taken at the next look";
    EXPECT_GE(beside.listener(), 0);
    EXPECT_EQ(beside.socketPath(), place.socket);
    EXPECT_EQ(claimBeside({"away"}).other, ::getpid()) << "and a later start hands over to it";
    ASSERT_TRUE(loop.runUntil([&] { return heard.size() == 1; }));
    EXPECT_EQ(heard.back(), std::vector<std::string>{"away"});
}

// A copy beside a holder looks again: once another start has taken the place meanwhile and answers, the
// copy beside hands it its asks and quits, rather than both running for good.
TEST_F(OneCopyTest, ACopyBesideHandsItsAsksToAHolderThatAnswersAtItsNextLook) {
    const Place place(runtime(), bundle());
    Forked stranger([&](const auto& tell) {
        place.lockIt();
        tell(::getpid());
        execSleep("/bin/sleep");
    });
    ASSERT_EQ(stranger.told, stranger.pid);
    runProgram(stranger, fs::canonical("/bin/sleep"));
    auto claim = OneCopy::claim(runtime(), bundle(), {"away"}, quick);
    ASSERT_EQ(claim.outcome, Outcome::besideStranger);
    OneCopy& beside = *claim.copy;
    bool quit = false;
    beside.listen(loop, clock, pool, {.onAsks = [](std::vector<std::string>) {}, .onHandedOver = [&] { quit = true; }});

    ::kill(stranger.pid, SIGKILL);
    EXPECT_EQ(stranger.endingSignal(), SIGKILL);
    // Another start came before the look.
    auto other = OneCopy::claim(runtime(), bundle(), {});
    ASSERT_EQ(other.outcome, Outcome::took);
    std::vector<std::vector<std::string>> heard;
    other.copy->listen(loop, clock, pool, {.onAsks = [&](std::vector<std::string> asks) { heard.push_back(std::move(asks)); }});

    clock.advance(OneCopy::lookEvery);
    ASSERT_TRUE(loop.runUntil([&] { return quit; }, platform::Duration{20}));
    EXPECT_FALSE(beside.holds());
    EXPECT_EQ(heard, std::vector<std::vector<std::string>>{{"away"}});
}

// Two starts beside one stuck holder: the one that ends it takes the place; the other finds it taken by a
// copy that answers, and hands over. Here the stuck holder leaves its place to a copy of its own as it
// ends, as the other start would.
TEST_F(OneCopyTest, AStartWhoseStuckHolderIsFollowedByAnotherHandsOverToIt) {
    Forked holder([&](const auto& tell) {
        sigset_t ending;
        sigemptyset(&ending);
        sigaddset(&ending, SIGTERM);
        sigprocmask(SIG_BLOCK, &ending, nullptr);
        auto claim = OneCopy::claim(runtime(), bundle(), {});
        if (!holds(claim)) ::_exit(3);
        tell(::getpid());
        int got = 0;
        sigwait(&ending, &got);
        // Its follower holds the same lock and answers on the same socket.
        if (::fork() == 0) {
            ::alarm(30);
            for (pollfd p{claim.copy->listener(), POLLIN, 0};; ::poll(&p, 1, -1)) (void)claim.copy->take();
        }
        ::_exit(0);
    });
    ASSERT_EQ(holder.told, holder.pid);
    auto claim = OneCopy::claim(runtime(), bundle(), {"panel"}, quick);
    EXPECT_EQ(claim.outcome, Outcome::handedOver);
    EXPECT_FALSE(claim.copy);
    EXPECT_NE(claim.other, holder.pid);
    EXPECT_EQ(holder.endingSignal(), 0);
    if (claim.other && *claim.other > 0) ::kill(*claim.other, SIGKILL);
}

// The holder writes what it is into the lock file: a stuck copy of this app is one whatever program file
// it runs by now, as after an update moved its bundle aside, to the rollback folder, or deleted it.
TEST_F(OneCopyTest, AHolderThatWroteThisAppsIdentifierIsThisAppWhateverItRuns) {
    const fs::path elsewhere = temp / "Elsewhere/velto-connect";
    fs::create_directories(elsewhere.parent_path());
    fs::copy_file("/bin/true", elsewhere);
    OneCopy::Terms terms = quick;
    terms.program = elsewhere;
    terms.identifier = "com.example.velto.connect";
    struct Case {
        const char* what;
        std::optional<std::string> holderIdentifier;
        Outcome outcome;
    };
    const Case cases[] = {
        {"this app's identifier", "com.example.velto.connect", Outcome::tookFromStuck},
        {"another app's identifier", "com.example.other", Outcome::besideStranger},
        {"no identifier", std::nullopt, Outcome::besideStranger},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Forked holder([&](const auto& tell) {
            auto claim = OneCopy::claim(runtime(), bundle(), {}, {.identifier = c.holderIdentifier});
            if (!holds(claim)) ::_exit(3);
            new OneCopy(std::move(*claim.copy));  // kept until the process ends
            tell(::getpid());
        });
        ASSERT_EQ(holder.told, holder.pid);
        auto claim = OneCopy::claim(runtime(), bundle(), {}, terms);
        EXPECT_EQ(claim.outcome, c.outcome);
        EXPECT_EQ(claim.other, holder.pid);
        if (c.outcome == Outcome::tookFromStuck) EXPECT_EQ(holder.endingSignal(), SIGTERM);
        claim.copy.reset();
    }
    {
        SCOPED_TRACE("a record another process left");
        const Place place(runtime(), bundle());
        std::ofstream(place.lock) << "velto-connect-place 1\npid " << ::getpid() << "\napp com.example.velto.connect\n";
        Forked holder([&](const auto& tell) {
            place.lockIt();
            tell(::getpid());
        });
        ASSERT_EQ(holder.told, holder.pid);
        auto claim = OneCopy::claim(runtime(), bundle(), {}, terms);
        EXPECT_EQ(claim.outcome, Outcome::besideStranger);
    }
}

// A holder that puts an update in place at quit no longer listens, and says until when it installs: a
// later start waits for it within that bound and takes the place, never ending it; past the bound it is
// stuck.
TEST_F(OneCopyTest, AStartWaitsForAHolderThatInstallsWithinItsBound) {
    struct Case {
        const char* what;
        platform::Duration bound;
        bool ended;
    };
    const Case cases[] = {{"within the bound", platform::Duration{120}, false}, {"past the bound", platform::Duration{0}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        Forked holder([&](const auto& tell) {
            auto claim = OneCopy::claim(runtime(), bundle(), {});
            if (!holds(claim)) ::_exit(3);
            claim.copy->installing(c.bound);
            tell(::getpid());
            char byte;
            (void)!::read(go[0], &byte, 1);
            ::_exit(0);
        });
        ASSERT_EQ(holder.told, holder.pid);
        std::optional<OneCopy::Claim> claim;
        std::thread later([&] { claim.emplace(OneCopy::claim(runtime(), bundle(), {"panel"}, quick)); });
        if (!c.ended) ASSERT_EQ(::write(go[1], "x", 1), 1);
        later.join();
        ASSERT_TRUE(claim);
        EXPECT_TRUE(holds(*claim));
        if (c.ended) {
            EXPECT_EQ(claim->outcome, Outcome::tookFromStuck);
            EXPECT_EQ(holder.endingSignal(), SIGTERM);
        } else {
            EXPECT_TRUE(claim->outcome == Outcome::tookFromEnding || claim->outcome == Outcome::took) << static_cast<int>(claim->outcome);
            EXPECT_EQ(holder.endingSignal(), 0) << "left to finish";
        }
        ::close(go[0]);
        ::close(go[1]);
    }
}

// A program that isn't this app, holds the lock and hangs up on a start is no copy of this app: the start
// names it and runs beside it.
TEST_F(OneCopyTest, AStrangerThatHangsUpIsNamedAndRunBeside) {
    const Place place(runtime(), bundle());
    const std::string script =
        "zmodload zsh/net/socket && rm -f \"$1\" && zsocket -l \"$1\" && l=$REPLY && print ready > \"$2\" && "
        "while zsocket -a $l; do exec {REPLY}>&-; done";
    const fs::path ready = temp / "ready";
    Forked stranger([&](const auto& tell) {
        place.lockIt();
        tell(::getpid());
        const std::string socket = place.socket.string(), readyPath = ready.string();
        const char* argv[] = {"/bin/zsh", "-f", "-c", script.c_str(), "stranger", socket.c_str(), readyPath.c_str(), nullptr};
        const char* envp[] = {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8", nullptr};
        ::execve(argv[0], const_cast<char* const*>(argv), const_cast<char* const*>(envp));
        ::_exit(127);
    });
    ASSERT_EQ(stranger.told, stranger.pid);
    while (!fs::exists(ready)) ASSERT_TRUE(stranger.running()) << "zsh didn't listen";
    // Its hang-up is waited for; the place isn't.
    auto claim = OneCopy::claim(runtime(), bundle(), {"panel"}, {.answer = platform::Duration{20}, .letGo = platform::Duration{0}});
    EXPECT_EQ(claim.outcome, Outcome::besideStranger);
    EXPECT_EQ(claim.other, stranger.pid);
    EXPECT_TRUE(stranger.running());
}

TEST_F(OneCopyTest, AStartNamesWhoHoldsThePlaceAndWhatItDoes) {
    const Place place(runtime(), bundle());
    const platform::Environment env{{"HOME", (temp / "home").string()}, {"XDG_RUNTIME_DIR", runtime().string()}};
    const std::string sleep = fs::canonical("/bin/sleep").string();
    struct Case {
        const char* what;
        std::function<void(const std::function<void(pid_t)>& tell)> holder;
        bool quit;
        // The line, with the process that holds the place.
        std::function<std::string(pid_t)> line;
    };
    const Case cases[] = {
        {"another program holds the place and doesn't listen",
         [&](const auto& tell) {
             place.lockIt();
             tell(::getpid());
             execSleep(sleep);
         },
         false,
         [&](pid_t pid) {
             return "Process " + std::to_string(pid) + " (" + sleep +
                    "), which isn't this app, holds this app's place and doesn't answer, so this one runs beside it and takes the place once it comes free.";
         }},
        {"the copy that listened is gone, and the one it left holding the place answers",
         [&](const auto& tell) {
             auto claim = OneCopy::claim(runtime(), bundle(), {});
             if (!holds(claim)) ::_exit(3);
             if (::fork() == 0) {
                 ::alarm(30);
                 tell(::getpid());
                 for (pollfd p{claim.copy->listener(), POLLIN, 0};; ::poll(&p, 1, -1)) (void)claim.copy->take();
             }
             ::_exit(0);
         },
         true,
         [](pid_t pid) {
             return "Another process of this app (pid " + std::to_string(pid) + ") was already running from here, so this one quit.";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Forked holder(c.holder);
        ASSERT_GT(holder.told, 0);
        const pid_t holds = holder.told;
        if (holds == holder.pid) runProgram(holder, sleep);
        else ASSERT_EQ(holder.endingSignal(), 0) << "the one that listened is gone";
        platform::LogCapture log;
        auto start = OneCopy::start(env, bundle(), {});
        EXPECT_EQ(start.quit, c.quit);
        EXPECT_EQ(start.place.has_value(), !c.quit);
        EXPECT_EQ(log.messages(), std::vector<std::string>{c.line(holds)});
        if (holds != holder.pid) ::kill(holds, SIGKILL);
    }
}

// A program the app starts must not keep the place after the app has gone.
TEST_F(OneCopyTest, TheHoldersDescriptorsEndAtAnExec) {
    auto holder = OneCopy::claim(runtime(), bundle(), {});
    ASSERT_TRUE(holds(holder));
    holder.copy->listen(loop, clock, pool, {.onAsks = [](std::vector<std::string>) {}});
    struct stat socket {}, lock {};
    ASSERT_EQ(::fstat(holder.copy->listener(), &socket), 0);
    ASSERT_EQ(::stat(Place(runtime(), bundle()).lock.c_str(), &lock), 0);
    int seen = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        struct stat st {};
        if (::stat(entry.path().c_str(), &st) != 0) continue;
        const bool place = (st.st_dev == socket.st_dev && st.st_ino == socket.st_ino) ||
                           (st.st_dev == lock.st_dev && st.st_ino == lock.st_ino);
        if (!place) continue;
        ++seen;
        const int fd = std::stoi(entry.path().filename().string());
        EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "descriptor " << fd;
    }
    EXPECT_GE(seen, 3) << "the lock, the socket and the watch's own";
}

TEST_F(OneCopyTest, AStartSaysWhenThePlaceCantBeHadOrHeard) {
    struct Case {
        const char* what;
        std::function<platform::Environment()> prepare;
        bool held;
        std::string line;
    };
    const Case cases[] = {
        {"no private folder",
         [&] {
             fs::create_directories(temp / "open/home");
             ::chmod((temp / "open").c_str(), 0777);
             return platform::Environment{{"HOME", (temp / "open/home").string()}};
         },
         false, "No private folder for this app's lock could be had, so another copy may run beside this one."},
        {"a holder that can't listen",
         [&] {
             fs::create_directory(runtime() / ("velto-connect-" + OneCopy::placeKey(bundle()) + ".sock"));
             return platform::Environment{{"HOME", (temp / "home").string()}, {"XDG_RUNTIME_DIR", runtime().string()}};
         },
         true, "This process of the app can't listen in " + runtime().string() + ", so later copies from here can't hand it their asks."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::LogCapture log;
        auto start = OneCopy::start(c.prepare(), bundle(), {});
        EXPECT_FALSE(start.quit);
        EXPECT_EQ(start.place.has_value(), c.held);
        EXPECT_EQ(log.messages(), std::vector<std::string>{c.line});
    }
}

}  // namespace
}  // namespace velto::connect
