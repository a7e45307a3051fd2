// Times one check of who took a keyed connection, against a socket table of 10 and of 20,000 other rows
// that another account can add. Asking the kernel for the one socket must cost the same at both sizes;
// the tables read line by line (where the kernel can't answer) grow with the rows, but hold one line at a
// time. The rows are real sockets (another account's when run as root), and the tables' texts written to
// files of the same form.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/net/PeerOwner.h"

namespace {

using velto::platform::SocketEnd;

sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    return a;
}

int listenOn(int backlog) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    auto a = loopback(0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, backlog);
    return fd;
}

int portOf(int fd) {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    return ntohs(a.sin_port);
}

// `rows` rows of other sockets (each connection is two: its client and the one waiting to be accepted),
// then one connection of our own, whose far end is the socket checked.
struct Table {
    std::vector<int> fds;
    SocketEnd mine, far;

    explicit Table(int rows) {
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        if (::geteuid() == 0) ::setfsuid(65534);
        constexpr int perListener = 4000;
        int listener = -1, taken = perListener;
        for (int made = 0; made + 2 <= rows; made += 2) {
            if (taken == perListener) {
                listener = listenOn(perListener);
                fds.push_back(listener);
                taken = 0;
            }
            int c = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            auto to = loopback(portOf(listener));
            if (::connect(c, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
                ::close(c);
                break;
            }
            fds.push_back(c);
            ++taken;
        }
        if (::geteuid() == 0) ::setfsuid(0);
        int ours = listenOn(4);
        int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        auto to = loopback(portOf(ours));
        ::connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to);
        fds.push_back(ours);
        fds.push_back(client);
        sockaddr_storage m{}, f{};
        socklen_t mn = sizeof m, fn = sizeof f;
        ::getsockname(client, reinterpret_cast<sockaddr*>(&m), &mn);
        ::getpeername(client, reinterpret_cast<sockaddr*>(&f), &fn);
        mine = *SocketEnd::of(&m, mn);
        far = *SocketEnd::of(&f, fn);
    }
    ~Table() {
        for (int fd : fds) ::close(fd);
    }
};

void askTheKernel(benchmark::State& state) {
    Table table(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto row = velto::platform::peerOwnerAsked(table.mine, table.far);
        if (!row || row->kind != velto::platform::PeerRow::Kind::owned) state.SkipWithError("the kernel didn't answer");
        benchmark::DoNotOptimize(row);
    }
    state.counters["sockets"] = static_cast<double>(table.fds.size());
}

// The fallback, over copies of this computer's tables as they stood with the rows in place (our row can
// be anywhere in them).
void readTheTables(benchmark::State& state) {
    Table table(static_cast<int>(state.range(0)));
    auto folder = std::filesystem::temp_directory_path() / ("bench-peer-owner-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::vector<std::string> files;
    for (const char* name : {"tcp6", "tcp"}) {
        std::ifstream in(std::string("/proc/net/") + name);
        files.push_back((folder / name).string());
        std::ofstream(files.back()) << in.rdbuf();
    }
    for (auto _ : state) {
        auto row = velto::platform::peerOwnerInFiles(files, table.mine, table.far);
        if (row.kind != velto::platform::PeerRow::Kind::owned) state.SkipWithError("our row isn't in the tables");
        benchmark::DoNotOptimize(row);
    }
    std::filesystem::remove_all(folder);
}

BENCHMARK(askTheKernel)->Arg(10)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(readTheTables)->Arg(10)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
