/*
 * Binds IPv4 loopback sockets to ports the system picks, then either listens on one without
 * accepting until the object is destroyed, or closes it at once so that nobody listens there.
 */
#include "tests/fakes/SilentPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace velto::test {
namespace {

// A socket bound to a free loopback port; gives the port.
int boundSocket(int& fd) {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("no socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The zeroed address leaves port 0, which asks the system for a free port; getsockname then
    // writes the chosen one back into address.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("no loopback port");
    return ntohs(address.sin_port);
}

}  // namespace

SilentPort::SilentPort() {
    port_ = boundSocket(fd_);
    if (::listen(fd_, 16) != 0) throw std::runtime_error("can't listen");
}

SilentPort::~SilentPort() {
    if (fd_ >= 0) ::close(fd_);
}

int closedPort() {
    int fd = -1;
    int port = boundSocket(fd);
    ::close(fd);
    return port;
}

}  // namespace velto::test
