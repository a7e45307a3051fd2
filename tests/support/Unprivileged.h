#pragma once
// Work run as an account without privileges, for tests of what file modes refuse: root passes every
// mode, and the tests often run as root. Then the work runs in a child that has dropped to nobody.

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>

namespace velto::test {

// The account the work runs as: this one when it has no privileges, else nobody.
inline uid_t unprivilegedUser() { return ::geteuid() == 0 ? uid_t(65534) : ::geteuid(); }
inline gid_t unprivilegedGroup() { return ::geteuid() == 0 ? gid_t(65534) : ::getegid(); }

// The work's result (0 to 255), or none when the account can't be taken. The work must not throw and,
// in a child, sees a copy of this process: what it changes in memory is lost.
inline std::optional<int> asUnprivileged(const std::function<int()>& work) {
    if (::geteuid() != 0) return work();
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(unprivilegedGroup()) != 0 || ::setuid(unprivilegedUser()) != 0 ||
            ::geteuid() == 0)
            ::_exit(255);
        ::_exit(work() & 0xff);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return std::nullopt;
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 255) return std::nullopt;
    return WEXITSTATUS(status);
}

}  // namespace velto::test
