/*
 * Turns inotify events for a folder into two callbacks. open() sets up the descriptor and arms one
 * wait; each wake of ready() drains the descriptor, folds what it read into two flags, runs
 * onChange before onGone, and arms the next wait unless the watch has closed. Impl is shared with
 * the pending wait, so it can outlive the FolderWatch, and its open flag then keeps late handlers
 * quiet.
 */
#include "Platform/dispatch/FolderWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <asio.hpp>

#include "Platform/dispatch/MainLoop.h"

namespace velto::platform {

namespace {

constexpr std::uint32_t changeMask =
    IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB;
// The kernel sends IN_IGNORED and IN_UNMOUNT unasked, so the request in open() names only the
// other two.
constexpr std::uint32_t goneMask = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

}  // namespace

struct FolderWatch::Impl : std::enable_shared_from_this<FolderWatch::Impl> {
    Impl(MainLoop& loop, int fd, std::function<void()> change, std::function<void()> gone)
        : descriptor(loop.context(), fd), onChange(std::move(change)), onGone(std::move(gone)) {}

    void arm() {
        descriptor.async_wait(asio::posix::stream_descriptor::wait_read,
                              [self = shared_from_this()](const asio::error_code& ec) { self->ready(ec); });
    }

    void ready(const asio::error_code& ec) {
        // A wait that has already succeeded can still be queued when close() runs; its ec is
        // clear, so the flag has to stop it.
        if (ec || !open) return;
        bool changed = false;
        bool gone = false;
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            ssize_t n = ::read(descriptor.native_handle(), buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;  // EAGAIN: drained, as the edge-triggered reactor needs
            for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // An overflow means events were lost, so it counts as a change.
                if (event->mask & (changeMask | IN_Q_OVERFLOW)) changed = true;
                if (event->mask & goneMask) gone = true;
                // The name after the header is padded and len includes the padding: a 16-byte
                // header with len 16 moves `at` from 0 to 32.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        // Keep ourselves alive: a callback may destroy the FolderWatch that owns us.
        auto self = shared_from_this();
        if (changed && open) {
            // Runs a copy, since close() inside the callback clears onChange and would destroy the
            // function while it runs.
            auto callback = onChange;
            if (callback) callback();
        }
        if (!open) return;
        if (gone) {
            auto callback = onGone;
            // Closed first, so the callback already sees isOpen() false.
            close();
            if (callback) callback();
            return;
        }
        arm();
    }

    void close() {
        if (!open) return;
        open = false;
        onChange = nullptr;
        onGone = nullptr;
        asio::error_code ignored;
        descriptor.close(ignored);
    }

    asio::posix::stream_descriptor descriptor;
    std::function<void()> onChange;
    std::function<void()> onGone;
    bool open = true;
};

Result<std::unique_ptr<FolderWatch>> FolderWatch::open(MainLoop& loop, const std::filesystem::path& folder,
                                                       std::function<void()> onChange,
                                                       std::function<void()> onGone) {
    int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return Error{"Couldn't watch " + folder.string() + ": " + std::strerror(errno)};
    if (inotify_add_watch(fd, folder.c_str(), changeMask | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR) < 0) {
        int err = errno;
        ::close(fd);
        return Error{"Couldn't watch " + folder.string() + ": " + std::strerror(err)};
    }
    auto impl = std::make_shared<Impl>(loop, fd, std::move(onChange), std::move(onGone));
    // Not in Impl's constructor: shared_from_this() needs the shared_ptr to exist first.
    impl->arm();
    return std::unique_ptr<FolderWatch>(new FolderWatch(folder, std::move(impl)));
}

FolderWatch::FolderWatch(std::filesystem::path folder, std::shared_ptr<Impl> impl)
    : folder_(std::move(folder)), impl_(std::move(impl)) {}

FolderWatch::~FolderWatch() { close(); }

void FolderWatch::close() { impl_->close(); }

bool FolderWatch::isOpen() const { return impl_->open; }

}  // namespace velto::platform
