/*
 * Stages a release in a cache folder named after its version, checks it, and swaps it in for the
 * installed app while keeping the replaced copy for rollback. `stage` claims the folder, fetches
 * the file and its signature, and hands hashing, signature check and unpacking to a worker.
 * Work::install then clears up after an interrupted install, exchanges the copies, files the old
 * one as the rollback copy and empties the cache. Blocking steps fail by throwing Failed, which
 * `guarded` turns into a Result. Claims keeps two stages out of one folder.
 */
#include "VeltoKit/updater/AppUpdateInstaller.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>

#include "Platform/dispatch/BackgroundPool.h"
#include "Platform/dispatch/ChildProcess.h"
#include "Platform/dispatch/LoopReturn.h"
#include "Platform/foundation/BundleFacts.h"
#include "Platform/foundation/AtomicFile.h"
#include "Platform/foundation/Environment.h"
#include "Platform/foundation/Hex.h"
#include "Platform/foundation/LazyCrypto.h"
#include "Platform/foundation/RemoveTree.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/ThreadAnnotations.h"
#include "VeltoKit/foundation/ByteCount.h"
#include "VeltoKit/updater/AppUpdates.h"
#include "VeltoKit/updater/ReleaseArchive.h"
#include "VeltoKit/updater/ReleaseSignature.h"
#include "VeltoKit/updater/ReleaseVersion.h"

namespace velto::kit {

using platform::Done;
using platform::Result;
using Path = AppUpdateInstaller::Path;

namespace {

// However deep an unpacked tree goes.
void removeQuietly(const Path& path) {
    // The error is dropped, so a caller that depends on the path being gone has to look again, as
    // `recover` does for the new copy.
    std::error_code ec;
    platform::removeTree(path, ec);
}

// lstat doesn't follow links, so a dangling link counts as present. A path that can't be examined
// for whatever reason counts as absent.
bool pathExists(const Path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::optional<std::string> infoString(const Path& app, const char* key) {
    return platform::BundleFacts::at(app).info.text(key);
}

// Sorted by name, so that the pick in `copyOut` doesn't hang on the order in which the file system
// lists entries. A bare ".app" is passed over, and a folder that won't open gives an empty list.
std::vector<Path> apps(const Path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        auto name = it->path().filename().string();
        if (name.size() > 4 && name.ends_with(".app")) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    std::vector<Path> out;
    for (const auto& n : names) out.push_back(folder / n);
    return out;
}

using Stop = std::shared_ptr<std::atomic<bool>>;

// A null flag means that nobody can ask for a stop, which is how `applyNow` runs its work.
bool stopped(const Stop& stop) { return stop && stop->load(); }

// Hashed by the crypto library, which the caller has seen loaded.
std::optional<std::string> sha256Hex(const Path& file, const Stop& stop = nullptr) {
    const platform::CryptoCalls* ssl = platform::cryptoCalls();
    std::ifstream in(file, std::ios::binary);
    if (!ssl || !in) return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, decltype(ssl->EVP_MD_CTX_free)> context(ssl->EVP_MD_CTX_new(), ssl->EVP_MD_CTX_free);
    if (!context || ssl->EVP_DigestInit_ex(context.get(), ssl->EVP_sha256(), nullptr) != 1) return std::nullopt;
    std::vector<char> piece(1 << 20);
    // Reads in pieces of 1 MiB, so memory use stays flat for a large file and a stop request is
    // noticed between pieces.
    while (in) {
        // A stop gives the same empty result as an unreadable file. Callers therefore look at the
        // stop flag before they believe a checksum mismatch.
        if (stopped(stop)) return std::nullopt;
        in.read(piece.data(), std::streamsize(piece.size()));
        if (in.bad()) return std::nullopt;
        // The last read usually comes up short and sets the stream's fail bit, yet its bytes still
        // belong in the hash; gcount tells how many there are.
        if (in.gcount() > 0) ssl->EVP_DigestUpdate(context.get(), piece.data(), std::size_t(in.gcount()));
    }
    unsigned char digest[32];
    unsigned int length = 0;
    if (ssl->EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return std::nullopt;
    return platform::hexEncoded(std::string_view(reinterpret_cast<const char*>(digest), length));
}

const char* const copyFailed = "The new app wouldn't copy into place, so the old one was put back.";

// Carries an UpdateError out of nested blocking steps. It isn't derived from std::exception, so
// `guarded` needs a handler of its own for it.
struct Failed {
    UpdateError error;
};

[[noreturn]] void fail(UpdateFailure failure) { throw Failed{UpdateError(std::move(failure))}; }

// Guards the one record shared by the whole process, written by `relaunch` and emptied by
// `takeLastRelaunch`.
platform::Mutex relaunchLock;
AppUpdateInstaller::RelaunchRecord lastRelaunch GUARDED_BY(relaunchLock) = AppUpdateInstaller::RelaunchRecord::unset;

}  // namespace

// Who stages into which folder. A stage claims its folder, waits until no older worker is busy in it,
// and holds it while it downloads and checks; a newer claim tells the older worker to stop.
struct AppUpdateInstaller::Claims {
    struct Slot {
        // The id of the latest claim on the folder; a stage holding a smaller id has been
        // overtaken.
        uint64_t newest = 0;
        // 0 or 1 in practice, because `take` refuses while it is above 0.
        int active = 0;
        // Belongs to the latest claim. Raising it tells that claim's worker to give up.
        Stop stop;
        std::vector<std::function<void()>> onIdle;
    };
    platform::Mutex lock;
    std::map<Path, Slot> slots GUARDED_BY(lock);
    uint64_t counter GUARDED_BY(lock) = 0;

    // Claiming doesn't wait and doesn't grant the folder; it outdates whoever claimed before. If
    // stage 4 is checking when a second stage arrives, the second gets id 5, stage 4's flag goes
    // up, and `take` will refuse id 4 from then on.
    std::pair<uint64_t, Stop> claim(const Path& folder) {
        platform::MutexLock guard(lock);
        auto& slot = slots[folder];
        if (slot.stop) slot.stop->store(true);
        slot.stop = std::make_shared<std::atomic<bool>>(false);
        slot.newest = ++counter;
        return {slot.newest, slot.stop};
    }

    // `then` runs at once, or on the thread of the worker that lets the folder go.
    void whenIdle(const Path& folder, std::function<void()> then) {
        {
            // The test and the queueing share one lock. Otherwise `release` could empty the queue
            // between the two, and `then` would wait for a wake-up that had already passed.
            platform::MutexLock guard(lock);
            auto& slot = slots[folder];
            if (slot.active > 0) {
                slot.onIdle.push_back(std::move(then));
                return;
            }
        }
        // Runs outside the lock, so that the callback may use the claims again.
        then();
    }

    // The folder held for claim `id`; none while a worker is busy in it, and for a claim overtaken.
    enum class Take { held, busy, overtaken };
    // Decides afresh under the lock, since being woken reserves nothing: several waiters can wake
    // together and the first to arrive gets the folder. The overtaken test comes first, so that an
    // outdated stage leaves at once and doesn't queue again behind a busy worker.
    Take take(const Path& folder, uint64_t id) {
        platform::MutexLock guard(lock);
        auto& slot = slots[folder];
        if (slot.newest != id) return Take::overtaken;
        if (slot.active > 0) return Take::busy;
        ++slot.active;
        return Take::held;
    }

    // Must be called once for each `take` that answered held; `stage` ties it to the lifetime of a
    // shared pointer. The waiters are swapped out under the lock and called after it is dropped.
    void release(const Path& folder) {
        std::vector<std::function<void()>> wake;
        {
            platform::MutexLock guard(lock);
            auto& slot = slots[folder];
            if (--slot.active == 0) wake.swap(slot.onIdle);
        }
        for (auto& w : wake) w();
    }
};

namespace {

// Resumes once no worker is busy in the folder, through the loop's life.
template <class Claims>
asio::awaitable<void> folderIdle(std::shared_ptr<Claims> claims, Path folder) {
    co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
        [&](auto handler) {
            auto executor = asio::get_associated_executor(handler);
            // The handler can be moved but not copied, while std::function needs a callable it can
            // copy, so the handler sits behind a shared pointer.
            auto back = std::make_shared<platform::LoopReturn<>>(executor, std::move(handler));
            claims->whenIdle(folder, [back] { (*back)(); });
        },
        asio::use_awaitable);
}

// Who or what is at a path: a folder's identity stays with it through renames.
std::optional<std::pair<dev_t, ino_t>> identity(const Path& path) {
    // Device and inode number together name one file or folder. A rename or an exchange changes
    // which path leads to it, not the pair itself.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return std::pair{st.st_dev, st.st_ino};
}

// The note's exact contents, such as "2049 77" and a newline for inode 77 on device 2049.
// `recover` compares the whole text, so the writing and the reading side must both go through
// here.
std::string identityText(const std::pair<dev_t, ino_t>& id) {
    return std::to_string(static_cast<unsigned long long>(id.first)) + " " +
           std::to_string(static_cast<unsigned long long>(id.second)) + "\n";
}

}  // namespace

// The blocking steps, on whatever thread runs them.
struct AppUpdateInstaller::Work {
    // A reference, so the installer has to outlive the work. The background closures keep a copy
    // of the installer for that reason.
    const AppUpdateInstaller& installer;
    Stop stop = nullptr;

    // Reports a step just finished to the optional hook in tools_. The calls in `replace` and
    // `keepRollback` mark the points between which an interrupted install leaves different files
    // behind.
    void reached(std::string_view step) const {
        if (installer.tools_.reached) installer.tools_.reached(step);
    }

    void stopIfAsked() const {
        if (stopped(stop)) fail(UpdateFailure::couldntInstall("A newer download of this release took its place."));
    }

    CommandResult runChecked(const std::string& program, const std::vector<std::string>& arguments) const {
        auto r = installer.commands_->run(program, arguments);
        if (r.status == SystemCommands::timedOut)
            fail(UpdateFailure::couldntInstall(Path(program).filename().string() +
                                               " took too long, so the update stopped. " + r.output));
        return r;
    }

    // The download passes its size, checksum and signature, or the failure says which it missed.
    void verify(const Path& download, const ReleaseFile& listed) const {
        // The stop is looked at before the result, because a hash cut short comes back as a
        // checksum mismatch and would otherwise be reported as a bad download.
        auto checked = checkDownload(download, listed, stop);
        stopIfAsked();
        if (!checked) fail(checked.error());
        if (auto problem = ReleaseSignature::problem(download, installer.teamKey_()))
            fail(UpdateFailure::notVerified(*problem));
    }

    // Unpacks into an "app" folder beside the download and gives the application found there whose
    // bundle identifier matches. It throws Failed when the archive is refused or holds no such
    // application.
    Path copyOut(const Path& download, const Path& folder, const std::string& bundleID) const {
        std::filesystem::create_directories(folder);
        // No disk images here; releases are archives of the application folder.
        if (platform::asciiLowercased(download.extension().string()) == ".dmg") fail(UpdateFailure::couldntInstall("The disk image wouldn't open."));
        const Path app = folder / "app";
        // An earlier unpacking goes first, so that no file of it can mix with the new one. This
        // also deletes the candidate `stage` had found, which is why `recheck` gives back a path
        // of its own.
        removeQuietly(app);
        std::filesystem::create_directories(app);
        const std::uint64_t largest = installer.tools_.largestUnpacked;
        ReleaseArchive::Room room;
        auto refused = ReleaseArchive::unpack(download, app, [this] { return stopped(stop); }, largest,
                                              installer.tools_.freeSpace, &room);
        if (refused) {
            // Cancelling is itself one of the refusals, so a requested stop gets its own message
            // before the switch words the others.
            stopIfAsked();
            switch (*refused) {
                case ReleaseArchive::Refusal::escapes:
                    fail(UpdateFailure::couldntInstall(
                        "The download holds a file that would land outside its folder, so it was not opened."));
                case ReleaseArchive::Refusal::oddMember:
                    fail(UpdateFailure::couldntInstall(
                        "The download holds a device or a pipe, which no app carries, so it was not opened."));
                case ReleaseArchive::Refusal::tooDeep:
                    fail(UpdateFailure::couldntInstall(
                        "The download holds a file whose path is longer or deeper than any app's, so it was not opened."));
                case ReleaseArchive::Refusal::tooLarge:
                    fail(UpdateFailure::couldntInstall("The download unpacks to more than the " + std::to_string(largest) +
                                                       " bytes an update may take, so it was not opened."));
                case ReleaseArchive::Refusal::noRoom:
                    fail(UpdateFailure::couldntInstall(
                        "The download unpacks to more than the disk holding the updates has free, so it was not opened."));
                case ReleaseArchive::Refusal::noReserve: {
                    // byteCountWords is handed a signed number, so larger values are capped at
                    // INT64_MAX before the cast and can't turn negative.
                    auto words = [](std::uint64_t bytes) {
                        return byteCountWords(std::int64_t(std::min<std::uint64_t>(bytes, INT64_MAX)));
                    };
                    fail(UpdateFailure::couldntInstall("The download unpacks to " + words(room.takes) + ", which fits in the " +
                                                       words(room.free) +
                                                       " free on the disk holding the updates but would leave less than the " +
                                                       words(ReleaseArchive::reserve) + " kept free there, so it was not opened."));
                }
                case ReleaseArchive::Refusal::unreadable:
                case ReleaseArchive::Refusal::cancelled:
                    fail(UpdateFailure::couldntInstall("The download wouldn't open."));
            }
        }
        // Looks at the top level of the unpacked folder and takes the first match in name order.
        for (const auto& candidate : apps(app))
            if (infoString(candidate, "CFBundleIdentifier") == bundleID) return candidate;
        fail(UpdateFailure::couldntInstall("The download has no copy of this app in it."));
    }

    // Gives the reason against installing, or nothing when the candidate may go in. It reads the
    // unpacked application's own details, so a release list that names the wrong version is caught
    // here.
    std::optional<std::string> problem(const Path& candidate, const Path& replacing, const std::string& version,
                                       const std::optional<std::string>& installed) const {
        if (infoString(candidate, "CFBundleIdentifier") != infoString(replacing, "CFBundleIdentifier"))
            return "The download is a different app, so it was not installed.";
        if (infoString(candidate, "CFBundleShortVersionString") != version)
            return "The app in the download isn't the version the release lists, so it was not installed.";
        // Asked again at install time, with the installed version the caller passes. The same
        // version compares as 0 and is refused, as an older one is.
        if (ReleaseVersion::compare(version, installed) <= 0)
            return "The download isn't newer than this app, so it was not installed.";
        return std::nullopt;
    }

    // Checks the kept download again and unpacks it anew, so that nothing changed since staging is installed.
    Path recheck(const Staged& staged, const Path& replacing, const std::optional<std::string>& installed) const {
        // The order matters: `verify` throws before anything is unpacked, so a download altered
        // while it lay in the cache is never opened.
        const Path download = staged.folder / staged.offer.file.name;
        verify(download, staged.offer.file);
        auto candidate = copyOut(download, staged.folder, staged.bundleID);
        if (auto p = problem(candidate, replacing, staged.offer.version, installed)) fail(UpdateFailure::notVerified(*p));
        return candidate;
    }

    // Tells whether the copied application has a program that this account may run, the test the
    // new copy must pass before it is swapped in.
    bool programRuns(const Path& app) const {
        auto program = infoString(app, "CFBundleExecutable");
        // The name comes from the application's own details. With a slash in it, the path built
        // below could lead out of the MacOS folder.
        if (!program || program->empty() || program->find('/') != std::string::npos) return false;
        const Path path = app / "Contents" / "MacOS" / *program;
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) && ::access(path.c_str(), X_OK) == 0;
    }

    // Beside the application: the new copy while it is made (never the only copy of anything), the
    // replaced copy (always whole), and a note of the new copy's identity, so that after a stop between
    // the swap and the set-aside the replaced copy is told from an unfinished new one.
    struct Beside {
        // For "Velto.app" these are ".update-new-Velto.app", ".update-old-Velto.app" and
        // ".update-swap-Velto.app". They share the application's folder, so moves between them and
        // the application are renames within one directory.
        Path fresh, aside, note;
        explicit Beside(const Path& app)
            : fresh(app.parent_path() / (".update-new-" + app.filename().string())),
              aside(app.parent_path() / (".update-old-" + app.filename().string())),
              note(app.parent_path() / (".update-swap-" + app.filename().string())) {}
    };

    // The rollback copy and its two companions: the previous rollback copy while the new one moves in,
    // and a copy in the making when the rollback folder lies on another file system.
    struct Kept {
        // With "previous-Velto.app" as the target, the others are ".older-previous-Velto.app" and
        // ".partial-previous-Velto.app". All three share a folder, so the last step into place is
        // a plain rename even when the data came from another file system.
        Path target, older, partial;
        Kept(const AppUpdateInstaller& installer, const Path& app, const std::string& bundleID)
            : target(installer.rollbackCopy(app, bundleID)),
              older(target.parent_path() / (".older-" + target.filename().string())),
              partial(target.parent_path() / (".partial-" + target.filename().string())) {}
    };

    // Brings the rollback folder back to at most one copy after an interruption. A partial copy
    // may be incomplete and is dropped. An older copy is surplus once a target exists; without
    // one, the move was cut off halfway and the older copy gets its name back.
    void tidyRollback(const Kept& kept) const {
        removeQuietly(kept.partial);
        if (!pathExists(kept.older)) return;
        if (pathExists(kept.target))
            removeQuietly(kept.older);
        else
            (void)installer.tools_.rename(kept.older, kept.target);
    }

    // Works out from the files beside the application how far an earlier install came, then
    // finishes or undoes it. `replace` depends on this having run, because it expects the new
    // copy's name to be free.
    void recover(const Path& app, const std::string& bundleID) const {
        const Beside beside(app);
        // A note whose save was cut short leaves only its temporary file.
        platform::removeStaleTemporaries(beside.note);
        tidyRollback(Kept(installer, app, bundleID));
        // Something under the new copy's name is either an unfinished copy, which may go, or the
        // replaced application after an exchange, which must be kept.
        if (pathExists(beside.fresh)) {
            bool swapped = false;
            // The note holds the new copy's identity, taken before the swap. Say the note reads
            // inode 77: if the application's path now leads to inode 77 the swap took place, and
            // if it still leads to inode 50 it didn't. A missing note or a missing application
            // counts as not swapped.
            if (auto noted = platform::readFile(beside.note); noted)
                if (auto now = identity(app)) swapped = *noted == identityText(*now);
            if (swapped) {
                // The swap happened: this is the replaced copy, under the new copy's name.
                if (pathExists(beside.aside)) keepRollback(beside.aside, app, bundleID);
                // A copy still set aside from before occupies the name, so it is filed as the
                // rollback copy first. If that failed the name is still taken, and the rename is
                // skipped.
                if (!pathExists(beside.aside)) (void)installer.tools_.rename(beside.fresh, beside.aside);
            } else {
                removeQuietly(beside.fresh);
            }
        }
        // If that name is still in use, the note has to stay, because the next run needs it to
        // tell what the copy is.
        if (pathExists(beside.fresh)) return;
        removeQuietly(beside.note);
        if (!pathExists(beside.aside)) return;
        // With the application's path empty, the two-rename route stopped between its renames, and
        // the copy set aside is the old application: it goes back. With the path filled, the copy
        // set aside has been replaced and becomes the rollback copy.
        if (!pathExists(app))
            (void)installer.tools_.rename(beside.aside, app);
        else
            keepRollback(beside.aside, app, bundleID);
    }

    // The application's path holds a whole copy at every moment: the new copy is made beside it, checked,
    // and swapped in by one exchange (or two renames with the old one put back when they fail). Gives
    // where the replaced copy lies.
    Path replace(const Path& app, const Path& candidate) const {
        // Renaming changes the folder that holds the application, so it is the parent that has to
        // be writable.
        const Path parent = app.parent_path();
        if (!installer.tools_.canWrite(parent))
            fail(UpdateFailure::couldntInstall("This account can't change " + parent.filename().string() +
                                               ", so the app was not replaced. Nothing was changed."));
        const Beside beside(app);

        // Copied beside the application first, because the cache may lie on another file system,
        // where a rename can't reach. The target must not exist yet: cp would put the copy inside
        // an existing folder instead of under that name.
        auto copied = installer.commands_->run(installer.tools_.cp, {"-a", candidate.string(), beside.fresh.string()});
        if (copied.status != 0 || !programRuns(beside.fresh)) {
            removeQuietly(beside.fresh);
            fail(UpdateFailure::couldntInstall(copyFailed));
        }
        reached("copied");
        auto fresh = identity(beside.fresh);
        // The note has to be on disk before the exchange. Without it, a stop right after the swap
        // would leave the old application under the new copy's name, and `recover` would delete it
        // as unfinished.
        if (!fresh || !platform::writeFileAtomically(beside.note, identityText(*fresh))) {
            removeQuietly(beside.fresh);
            fail(UpdateFailure::couldntInstall(copyFailed));
        }
        reached("noted");
        // Both names change hands in one step, so the application's path is not empty in between.
        // The default tool uses renameat2, which some file systems refuse; the two renames below
        // then take over.
        if (installer.tools_.exchange(beside.fresh, app)) {
            reached("swapped");
            if (installer.tools_.rename(beside.fresh, beside.aside) != 0) {
                // Stays under the new copy's name, where the note lets a later install find it.
                return beside.fresh;
            }
            reached("set aside");
            // Dropped only after the replaced copy has left the new copy's name, since until then
            // the note alone says what lies there.
            removeQuietly(beside.note);
            reached("unnoted");
            return beside.aside;
        }

        // With the default tool, a rename onto a folder that isn't empty fails, so a leftover
        // set-aside copy ends the update here with the application still in place.
        if (installer.tools_.rename(app, beside.aside) != 0) {
            removeQuietly(beside.fresh);
            removeQuietly(beside.note);
            fail(UpdateFailure::couldntInstall("The old app couldn't be set aside. Nothing was changed."));
        }
        // The one moment the application's path is empty; the replaced copy, whole, goes back from here.
        reached("set aside");
        // On failure the old application is moved back. Should that fail as well, the message
        // names the place where it lies, as the application's path is then empty.
        if (installer.tools_.rename(beside.fresh, app) != 0) {
            removeQuietly(beside.fresh);
            removeQuietly(beside.note);
            if (installer.tools_.rename(beside.aside, app) != 0)
                fail(UpdateFailure::couldntInstall("The new app wouldn't move into place and the old one couldn't be put back. "
                                                   "The old app is at " + beside.aside.string() + "."));
            fail(UpdateFailure::couldntInstall(copyFailed));
        }
        reached("swapped");
        removeQuietly(beside.note);
        reached("unnoted");
        return beside.aside;
    }

    // The replaced copy becomes the rollback copy (copied when the rollback folder is on another file
    // system). The previous rollback copy is deleted only once the new one is in place; whatever fails,
    // the replaced copy stays where it is, to be found again.
    void keepRollback(const Path& old, const Path& app, const std::string& bundleID) const {
        // Gives no result, because the new application is already in place when this runs and a
        // failure here must not read as a failed install. What couldn't be filed is picked up by a
        // later `recover`.
        const Kept kept(installer, app, bundleID);
        std::error_code ec;
        std::filesystem::create_directories(kept.target.parent_path(), ec);
        tidyRollback(kept);
        if (pathExists(kept.target)) {
            // The older copy can't be moved out of the way, so the target stays as it was and the
            // replaced copy stays beside the application.
            if (installer.tools_.rename(kept.target, kept.older) != 0) return;
            reached("older moved");
        }
        auto putOlderBack = [&] {
            if (pathExists(kept.older)) (void)installer.tools_.rename(kept.older, kept.target);
        };
        // The rename tool answers 0 or an errno value, and EXDEV says that the two paths are on
        // different file systems.
        const int moved = installer.tools_.rename(old, kept.target);
        if (moved == EXDEV) {
            // Copied under the partial name and renamed when complete, so the target's name never
            // stands for half a copy.
            auto copied = installer.commands_->run(installer.tools_.cp, {"-a", old.string(), kept.partial.string()});
            if (copied.status != 0 || installer.tools_.rename(kept.partial, kept.target) != 0) {
                removeQuietly(kept.partial);
                putOlderBack();
                return;
            }
            // Deleted only now, when the copy has its final name; until then this is the one whole
            // copy of the replaced application.
            removeQuietly(old);
        } else if (moved != 0) {
            putOlderBack();
            return;
        }
        reached("kept");
        removeQuietly(kept.older);
        reached("older gone");
    }

    Path install(const Staged& staged, const Path& replacing, const std::optional<std::string>& installed,
                 bool check) const {
        Path old;
        // Whatever goes wrong up to and including the swap clears the staging folder, so a later
        // attempt starts from a new download. The exception then travels on to `guarded`.
        try {
            std::error_code ec;
            if (!std::filesystem::exists(staged.candidate, ec))
                fail(UpdateFailure::couldntInstall("The downloaded update is gone, so it will be downloaded again."));
            Path candidate = check ? recheck(staged, replacing, installed) : staged.candidate;
            // Comes right before `replace`, so that the names beside the application are freed and
            // an old application left by an interrupted install is put back or filed first.
            recover(replacing, staged.bundleID);
            reached("recovered");
            old = replace(replacing, candidate);
        } catch (...) {
            removeQuietly(staged.folder);
            throw;
        }
        // Outside the try block: the new application is in place by now, and nothing from here on
        // turns the install into a failure through Failed.
        keepRollback(old, replacing, staged.bundleID);
        installer.clearCache();
        reached("cleared");
        return replacing;
    }
};

namespace {

// The border between steps that throw and callers that expect a Result. A Failed gives up the
// error it carries, and a standard exception, such as one from the file system calls, becomes a
// general error with its own text.
template <class T, class F>
Result<T, UpdateError> guarded(F&& work) {
    try {
        return work();
    } catch (const Failed& f) {
        return f.error;
    } catch (const std::exception& e) {
        return UpdateError::other(e.what());
    }
}

}  // namespace

AppUpdateInstaller::AppUpdateInstaller(std::shared_ptr<UpdateFetching> fetcher, std::shared_ptr<UpdateCommands> commands,
                                       Path cache, std::optional<Path> rollback, std::function<std::string()> teamKey,
                                       Tools tools, std::function<int64_t()> largestDownload)
    : fetcher_(std::move(fetcher)),
      commands_(std::move(commands)),
      cache_(std::move(cache)),
      teamKey_(std::move(teamKey)),
      tools_(std::move(tools)),
      largestDownload_(std::move(largestDownload)),
      claims_(std::make_shared<Claims>()) {
    // A cache chosen by the caller gets its rollback folder inside itself, so the user's data
    // folder is left alone. With the default cache, the rollback copy goes to the default data
    // folder.
    if (rollback)
        rollback_ = *rollback;
    else
        rollback_ = cache_ == defaultCache() ? defaultRollback() : cache_ / "Rollback";
    // Fills in just the tools left empty, so a caller can replace a single one and keep the system
    // calls for the rest.
    if (!tools_.canWrite) tools_.canWrite = [](const Path& p) { return ::access(p.c_str(), W_OK) == 0; };
    if (!tools_.exchange)
        tools_.exchange = [](const Path& a, const Path& b) {
            return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
        };
    // Gives the errno value instead of a bare failure, because `keepRollback` has to tell EXDEV
    // from other errors.
    if (!tools_.rename) tools_.rename = [](const Path& a, const Path& b) { return ::rename(a.c_str(), b.c_str()) == 0 ? 0 : errno; };
    if (!largestDownload_) largestDownload_ = [] { return AppUpdates::defaultLargestDownload; };
}

Path AppUpdateInstaller::defaultCache() {
    auto env = platform::processEnvironment();
    auto it = env.find("XDG_CACHE_HOME");
    // An XDG variable that is set but empty counts as unset, and the path falls back to .cache in
    // the home folder.
    Path base = it != env.end() && !it->second.empty() ? Path(it->second) : platform::homeFolder(env) / ".cache";
    return base / "Velto Updates";
}

Path AppUpdateInstaller::defaultRollback() {
    auto env = platform::processEnvironment();
    auto it = env.find("XDG_DATA_HOME");
    // Lies under the data folder and not the cache, so emptying the default cache leaves the
    // rollback copy in place.
    Path base = it != env.end() && !it->second.empty() ? Path(it->second) : platform::homeFolder(env) / ".local" / "share";
    return base / "Velto Updates";
}

Result<Done, UpdateFailure> AppUpdateInstaller::checkDownload(const Path& file, const ReleaseFile& listed) {
    return checkDownload(file, listed, nullptr);
}

Result<Done, UpdateFailure> AppUpdateInstaller::checkDownload(const Path& file, const ReleaseFile& listed, const Stop& stop) {
    std::error_code ec;
    auto size = std::filesystem::file_size(file, ec);
    // A file whose size can't be read counts as -1 bytes. Size is compared first because it costs
    // one call, while the checksum reads the whole file.
    const long long bytes = ec ? -1 : static_cast<long long>(size);
    if (bytes != listed.size)
        return UpdateFailure::notVerified("The download is " + std::to_string(bytes) + " bytes, not the " +
                                          std::to_string(listed.size) + " the release lists, so it was not used.");
    // Asked separately because sha256Hex gives nothing without the library, and the user would be
    // told of a checksum mismatch that was never measured.
    if (!platform::cryptoCalls())
        return UpdateFailure::notVerified(std::string(platform::noCryptoWords) +
                                          ", so the download's checksum couldn't be checked and it was not used.");
    auto sum = sha256Hex(file, stop);
    // Just the listed checksum is lowercased, so this relies on hexEncoded giving lowercase
    // digits.
    if (!sum || *sum != platform::asciiLowercased(listed.sha256))
        return UpdateFailure::notVerified(
            "The download's checksum doesn't match the one the release lists, so it was not used and nothing was changed.");
    return Done{};
}

// Waits and downloads as a coroutine, then passes the blocking checks to a worker. On success the
// Staged value names the unpacked application and its folder, which stays in the cache until
// `applyNow` uses it or another stage of the same version clears it.
asio::awaitable<Result<AppUpdateInstaller::Staged, UpdateError>> AppUpdateInstaller::stage(
    UpdateOffer offer, Path replacing, std::optional<std::string> installed, Progress progress) {
    auto bundleID = infoString(replacing, "CFBundleIdentifier");
    if (!bundleID) co_return UpdateError(UpdateFailure::couldntInstall("This app's own details won't read."));
    const int64_t largest = largestDownload_();
    // Refused before the folder is claimed, so an oversized offer doesn't stop a stage already at
    // work there.
    if (offer.file.size > largest)
        co_return UpdateError(UpdateFailure::notVerified(
            "The release lists a download of " + std::to_string(offer.file.size) + " bytes, more than the " +
            std::to_string(largest) + " an update may take, so it was not downloaded."));
    const Path folder = cache_ / offer.version;

    // One stage at a time in a folder: an older one still checking is told to stop and waited for.
    auto claims = claims_;
    const auto [claim, stop] = claims->claim(folder);
    std::shared_ptr<void> hold;
    for (;;) {
        // Idle is only a hint. Another stage may take the folder between the wake-up and `take`,
        // in which case the answer is busy and the loop waits again.
        co_await folderIdle(claims, folder);
        auto taken = claims->take(folder, claim);
        if (taken == Claims::Take::overtaken)
            co_return UpdateError(UpdateFailure::couldntInstall("A newer download of this release took its place."));
        if (taken == Claims::Take::held) break;
    }
    // Points at nothing; what counts is its deleter. When the last copy goes away, through any
    // return, exception or cancelled coroutine, the folder is released exactly once.
    hold.reset(static_cast<void*>(nullptr), [claims, folder](void*) { claims->release(folder); });

    // Emptied only now that the folder is held, since an older worker could still have been
    // reading from it before.
    removeQuietly(folder);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) co_return UpdateError::other(ec.message());
    const Path download = folder / offer.file.name;
    if (progress) progress("Downloading " + offer.version);

    UpdateFetching::Progress fraction;
    if (progress) {
        struct Percent {
            platform::Mutex lock;
            // Starts at -1 so that 0% is reported too. A fraction of 0.426 gives 42, and 0.429
            // right after it gives 42 again and is left out, so the caller hears of each
            // percentage at most once and in rising order.
            int last GUARDED_BY(lock) = -1;
        };
        auto percent = std::make_shared<Percent>();
        fraction = [percent, progress, version = offer.version](double f) {
            const int whole = f <= 0 ? 0 : static_cast<int>(std::min(f, 1.0) * 100);
            {
                platform::MutexLock guard(percent->lock);
                if (whole <= percent->last) return;
                percent->last = whole;
            }
            // Called after the lock is dropped, so a slow receiver doesn't hold up another thread
            // reporting progress.
            progress("Downloading " + version + ", " + std::to_string(whole) + "%");
        };
    }
    auto arrived = co_await fetcher_->download(offer.downloadURL, download, offer.file.size, fraction);
    std::optional<UpdateError> failure;
    if (arrived) {
        // The signature lies beside the file; none there is an unsigned release, refused below.
        auto signature = co_await fetcher_->manifestData(offer.downloadURL + ".sig");
        if (signature) {
            if (!platform::writeFileAtomically(ReleaseSignature::signatureFile(download), *signature))
                failure = UpdateError::other("The download's signature couldn't be kept.");
        } else if (!signature.error().failure) {
            // An error without a failure of its own doesn't settle whether a signature exists, so
            // the stage ends here instead of treating the release as unsigned.
            failure = UpdateError(UpdateFailure::couldntInstall("The download didn't arrive. Nothing was changed."));
        }
    } else {
        failure = arrived.error().failure
                      ? arrived.error()
                      : UpdateError(UpdateFailure::couldntInstall("The download didn't arrive. Nothing was changed."));
    }
    if (failure) {
        // The hold is still in place, so the folder being deleted can't belong to a newer stage
        // yet.
        removeQuietly(folder);
        co_return *failure;
    }

    // The worker keeps a copy of this installer and the folder's hold: a stage cancelled and forgotten,
    // or an installer gone at shutdown, leaves it nothing to write into but its own folder.
    std::function<Result<Staged, UpdateError>()> checks = [self = *this, offer, replacing, installed, progress, folder,
                                                           download, id = *bundleID, stop = stop, hold]() mutable {
        auto result = guarded<Staged>([&] {
            Work work{self, stop};
            if (progress) progress("Checking the download");
            auto checked = checkDownload(download, offer.file, stop);
            // As in `verify`, the stop is looked at first, because an interrupted hash looks like
            // a wrong checksum.
            work.stopIfAsked();
            if (!checked) fail(checked.error());
            if (progress) progress("Checking who signed it");
            if (auto problem = ReleaseSignature::problem(download, self.teamKey_())) fail(UpdateFailure::notVerified(*problem));
            work.stopIfAsked();
            auto candidate = work.copyOut(download, folder, id);
            // Compared against the application on disk as well as the offer, so an archive with a
            // valid signature is still refused when it holds another version or nothing newer.
            if (auto p = work.problem(candidate, replacing, offer.version, installed)) fail(UpdateFailure::notVerified(*p));
            return Staged{offer, candidate, folder, id};
        });
        // A stage told to stop leaves the folder to the newer one, which clears it itself.
        if (!result && !stopped(stop)) removeQuietly(folder);
        // Lets the folder go as soon as the checks are over and any clearing is done, without
        // waiting for the closure itself to be destroyed.
        hold.reset();
        return result;
    };
    // Gives up the coroutine's own share, so the folder's release depends on the worker and not on
    // how long this coroutine lives.
    hold.reset();
    auto staged = co_await platform::runUnjoined(std::move(checks));
    co_return staged;
}

Result<Path, UpdateError> AppUpdateInstaller::applyNow(const Staged& staged, const Path& replacing,
                                                       const std::optional<std::string>& installed, bool recheck) {
    // Runs without a stop flag, so a newer stage can't interrupt the swap partway. The last
    // argument decides whether the kept download is verified and unpacked again first.
    return guarded<Path>([&] { return Work{*this}.install(staged, replacing, installed, recheck); });
}

asio::awaitable<Result<Path, UpdateError>> AppUpdateInstaller::apply(Staged staged, Path replacing,
                                                                     std::optional<std::string> installed,
                                                                     Progress progress) {
    // Everything is captured by copy, so the work doesn't depend on this coroutine or this
    // installer still being there.
    std::function<Result<Path, UpdateError>()> work = [self = *this, staged, replacing, installed, progress]() mutable {
        if (progress) progress("Replacing the app");
        // Asks for the recheck, because any amount of time may lie between `stage` and this call.
        return self.applyNow(staged, replacing, installed, true);
    };
    auto done = co_await platform::runUnjoined(std::move(work));
    co_return done;
}

asio::awaitable<Result<Path, UpdateError>> AppUpdateInstaller::install(UpdateOffer offer, Path replacing,
                                                                       std::optional<std::string> installed,
                                                                       Progress progress) {
    auto staged = co_await stage(offer, replacing, installed, progress);
    if (!staged) co_return staged.error();
    std::function<Result<Path, UpdateError>()> work = [self = *this, s = *staged, replacing, installed, progress]() mutable {
        if (progress) progress("Replacing the app");
        // Skips the recheck, since `stage` finished the same checks just before.
        return self.applyNow(s, replacing, installed, false);
    };
    auto done = co_await platform::runUnjoined(std::move(work));
    co_return done;
}

Path AppUpdateInstaller::rollbackCopy(const Path& app, const std::string& bundleID) const {
    // For "Velto.app" this is the bundle identifier's folder with "previous-Velto.app" in it, so
    // applications with different identifiers don't overwrite each other's rollback copy.
    return rollback_ / bundleID / ("previous-" + app.filename().string());
}

void AppUpdateInstaller::recover(const Path& app, const std::string& bundleID) const {
    Work{*this}.recover(app, bundleID);
}

void AppUpdateInstaller::clearCache() const {
    std::error_code ec;
    // The rollback folder may lie in the cache, under "Rollback". Both sides are resolved before
    // comparing, so a link or a ".." in either path doesn't hide that they are the same folder. It
    // has to be a direct child of the cache to be spared.
    const auto keep = std::filesystem::weakly_canonical(rollback_, ec).lexically_normal();
    std::vector<Path> entries;
    // The names are collected before anything is deleted, so the listing doesn't run over a folder
    // that is changing.
    for (std::filesystem::directory_iterator it(cache_, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    for (const auto& entry : entries) {
        std::error_code e2;
        if (std::filesystem::weakly_canonical(entry, e2).lexically_normal() != keep) removeQuietly(entry);
    }
}

bool AppUpdateInstaller::relaunch(const Path& app, std::optional<int32_t> afterQuitOf, const std::string& shell) {
    // Polls with kill -0, which sends no signal and just tells whether the process exists. It
    // waits at most 400 times 0.3 seconds, about two minutes, and then starts the application
    // regardless. An empty second argument skips the wait, and exec lets the application take over
    // the shell's process.
    static const char* script =
        "i=0; while [ -n \"$2\" ] && kill -0 \"$2\" 2>/dev/null && [ $i -lt 400 ]; do i=$((i+1)); sleep 0.3; done; "
        "sleep 1; exec \"$1\"";
    bool started = false;
    auto program = infoString(app, "CFBundleExecutable");
    if (program && !program->empty() && program->find('/') == std::string::npos) {
        // "sh" fills $0, the program's path $1 and the process id $2. Passed as arguments and not
        // pasted into the script, a path with spaces or quotes needs no escaping.
        platform::LaunchOptions launch{shell,
                                       {"-c", script, "sh", (app / "Contents" / "MacOS" / *program).string(),
                                        afterQuitOf ? std::to_string(*afterQuitOf) : std::string()},
                                       platform::processEnvironment()};
        launch.output = platform::LaunchOptions::Output::inherit;
        // A session of its own, so that the script outlives this process and its group; reaped by the
        // shared reaper while this process lives, inherited by init once it ends.
        launch.ownSession = true;
        started = platform::launchDetached(launch);
    }
    platform::MutexLock guard(relaunchLock);
    // Records whether the script was launched, not whether the application came up, which happens
    // later in another process.
    lastRelaunch = started ? RelaunchRecord::started : RelaunchRecord::failedToStart;
    return started;
}

AppUpdateInstaller::RelaunchRecord AppUpdateInstaller::takeLastRelaunch() {
    platform::MutexLock guard(relaunchLock);
    // Reads and resets in one go under the lock, so one relaunch is reported to a single caller.
    return std::exchange(lastRelaunch, RelaunchRecord::unset);
}

}  // namespace velto::kit
