#pragma once
// Another process, held by a pidfd: a signal reaches only the process that was pinned, never a later one
// that got its pid, and its end can be waited for without polling. Any thread.

#include <sys/types.h>

#include <optional>

#include "Platform/foundation/DateValue.h"

namespace velto::platform {

class PinnedProcess {
public:
    // The process `pid` as it is now; none when it is gone or can't be pinned.
    static std::optional<PinnedProcess> pin(pid_t pid);

    PinnedProcess(PinnedProcess&& other) noexcept;
    PinnedProcess& operator=(PinnedProcess&& other) noexcept;
    PinnedProcess(const PinnedProcess&) = delete;
    PinnedProcess& operator=(const PinnedProcess&) = delete;
    ~PinnedProcess();

    pid_t pid() const { return pid_; }
    // Readable once the process has ended.
    int descriptor() const { return fd_; }
    // Sends `number`; false when the process has ended or may not be signalled.
    bool signal(int number) const;
    // Whether it ends within `limit` (0 looks once), woken by its end.
    bool endsWithin(Duration limit) const;

private:
    PinnedProcess(pid_t pid, int fd) : pid_(pid), fd_(fd) {}
    pid_t pid_ = 0;
    int fd_ = -1;
};

}  // namespace velto::platform
