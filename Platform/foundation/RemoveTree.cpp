#include "Platform/foundation/RemoveTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <optional>
#include <string>

namespace velto::platform {

namespace {

struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

bool isFolder(int at, const char* name, unsigned char type) {
    if (type != DT_UNKNOWN) return type == DT_DIR;
    struct stat st {};
    return ::fstatat(at, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

// A folder of the tree may deny its owner the right to list, enter or change it (an archive's 0555 or
// 0000): it is opened up for the owner before it is emptied or moved. Never through a link: the call
// refuses one.
void openUp(int at, const char* name, mode_t mode) {
    if ((mode & S_IRWXU) != S_IRWXU) ::fchmodat(at, name, (mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW);
}

void openUpFolder(int at, const char* name) {
    struct stat st {};
    if (::fstatat(at, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) openUp(at, name, st.st_mode);
}

class Remover {
public:
    Remover(int top, std::error_code& ec) : top_(top), ec_(ec) {}

    // Removes what `folder` holds: files at once, folders moved up beside the top to be emptied later.
    void empty(int folder, bool isTop) {
        DIR* listing = ::fdopendir(folder);
        if (!listing) {
            ::close(folder);
            note(errno);
            return;
        }
        while (dirent* entry = ::readdir(listing)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            if (!isFolder(folder, name.c_str(), entry->d_type)) {
                if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) note(errno);
                continue;
            }
            // A folder moved to another parent must be writable; one emptied must be readable and entered.
            openUpFolder(folder, name.c_str());
            if (isTop) {
                waiting_.push_back(name);
            } else if (auto moved = moveUp(folder, name)) {
                waiting_.push_back(std::move(*moved));
            }
        }
        ::closedir(listing);
    }

    void run() {
        while (!waiting_.empty()) {
            const std::string name = std::move(waiting_.front());
            waiting_.pop_front();
            const int folder = ::openat(top_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (folder < 0) {
                note(errno);
                continue;
            }
            empty(folder, false);
            if (::unlinkat(top_, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) note(errno);
        }
    }

private:
    // A free name in the top folder for `name` of `folder`, moved there; none when it can't move.
    std::optional<std::string> moveUp(int folder, const std::string& name) {
        for (;;) {
            std::string fresh = ".removing-" + std::to_string(++count_);
            if (::renameat2(folder, name.c_str(), top_, fresh.c_str(), RENAME_NOREPLACE) == 0) return fresh;
            if (errno == EEXIST) continue;
            if (errno == EINVAL || errno == ENOSYS) {
                // A file system without the no-replace move: the top's names are ours, so look first.
                struct stat st {};
                if (::fstatat(top_, fresh.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) continue;
                if (::renameat(folder, name.c_str(), top_, fresh.c_str()) == 0) return fresh;
            }
            note(errno);
            return std::nullopt;
        }
    }

    void note(int error) {
        if (!ec_) ec_ = std::error_code(error, std::generic_category());
    }

    int top_;
    std::error_code& ec_;
    std::deque<std::string> waiting_;
    unsigned long long count_ = 0;
};

}  // namespace

bool removeTree(const std::filesystem::path& path, std::error_code& ec) {
    ec.clear();
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return true;
        ec = std::error_code(errno, std::generic_category());
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
        ec = std::error_code(errno, std::generic_category());
        return false;
    }
    openUp(AT_FDCWD, path.c_str(), st.st_mode);
    const int top = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (top < 0) {
        ec = std::error_code(errno, std::generic_category());
        return false;
    }
    {
        Fd keep(top);
        Remover remover(top, ec);
        const int listing = ::dup(top);
        if (listing < 0) {
            ec = std::error_code(errno, std::generic_category());
            return false;
        }
        remover.empty(listing, true);
        remover.run();
    }
    if (::rmdir(path.c_str()) == 0 || errno == ENOENT) {
        ec.clear();
        return true;
    }
    if (!ec) ec = std::error_code(errno, std::generic_category());
    return false;
}

}  // namespace velto::platform
