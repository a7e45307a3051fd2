/*
 * Checks how the session bus address is worked out from an environment alone: an address given
 * there wins, and otherwise the runtime folder is looked into for a real socket named bus. Two
 * temporary folders, one with a bound socket and one with a plain file of that name, tell the two
 * apart.
 */
#include "Platform/bus/BusConnection.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/TempDir.h"

namespace velto::platform {
namespace {

// A unix socket bound at `path`, as a session's bus socket is.
void bindSocket(const std::filesystem::path& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // One byte less than the field holds is copied, so the last zero from the initialiser still
    // ends the path; a longer path would be cut.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // Binding makes the socket's entry in the folder, and that entry outlasts the close below, so
    // nothing has to listen on it.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    ::close(fd);
}

TEST(BusConnection, FindsTheSessionBusFromTheEnvironment) {
    test::TempDir withSocket;
    bindSocket(withSocket / "bus");
    test::TempDir withFile;
    withFile.write("bus", "not a socket");
    const std::string runtime = withSocket.path().string();
    const struct {
        const char* what;
        Environment environment;
        std::optional<std::string> address;
    } cases[] = {
        {"the address given", {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus"}, {"XDG_RUNTIME_DIR", runtime}},
         "unix:path=/run/user/1000/bus"},
        {"the runtime folder's socket", {{"XDG_RUNTIME_DIR", runtime}}, "unix:path=" + runtime + "/bus"},
        {"an empty address", {{"DBUS_SESSION_BUS_ADDRESS", ""}, {"XDG_RUNTIME_DIR", runtime}},
         "unix:path=" + runtime + "/bus"},
        {"a file where the socket would be", {{"XDG_RUNTIME_DIR", withFile.path().string()}}, std::nullopt},
        {"a relative runtime folder", {{"XDG_RUNTIME_DIR", "run"}}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(BusConnection::sessionAddress(c.environment), c.address) << c.what;
}

}  // namespace
}  // namespace velto::platform
