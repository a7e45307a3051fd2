#pragma once
// Turns an offered release into a checked new copy of the running application (staging), and puts it in
// the application's place with the old copy kept for going back. Nothing unverified is unpacked: the
// download's size, checksum and release signature are checked first, and again before a staged copy is
// installed later.
// Started from the main loop; its work runs on background threads, and the claims on folders they share are guarded
// by a mutex.

#include <asio/awaitable.hpp>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/foundation/Result.h"
#include "VeltoKit/updater/ReleaseArchive.h"
#include "VeltoKit/updater/SystemCommands.h"
#include "VeltoKit/updater/UpdateFetching.h"
#include "VeltoKit/updater/UpdateRecords.h"

namespace velto::kit {

// What the installer does to the file system and with which tools; tests replace parts.
struct InstallerTools {
    std::string cp = "/bin/cp";
    // Whether this account may change a folder.
    std::function<bool(const std::filesystem::path&)> canWrite;
    // Swaps two paths at once; false when the file system refuses (then two renames are used).
    std::function<bool(const std::filesystem::path&, const std::filesystem::path&)> exchange;
    // Moves a path; the error number, or 0.
    std::function<int(const std::filesystem::path&, const std::filesystem::path&)> rename;
    // The most a release may unpack to, summed over its members.
    std::uint64_t largestUnpacked = ReleaseArchive::largestUnpacked;
    // What this account may still write on the disk where the updates are unpacked.
    ReleaseArchive::FreeSpace freeSpace = ReleaseArchive::diskFreeSpace;
    // Told each step of an install as it is passed (see AppUpdateInstaller::steps), on the installing thread.
    std::function<void(std::string_view step)> reached;
};

class AppUpdateInstaller {
public:
    using Path = std::filesystem::path;
    using Progress = std::function<void(const std::string& line)>;

    struct Staged {
        UpdateOffer offer;
        Path candidate;
        Path folder;
        std::string bundleID;
        bool operator==(const Staged&) const = default;
    };

    using Tools = InstallerTools;

    // The points of an install after which the disk is in a new state, in order. At each of them the
    // application's path holds a whole copy, and the copy it replaces is whole on disk and found again
    // by `recover` (a leftover of an earlier install is recovered first).
    static constexpr std::string_view steps[] = {"recovered", "copied",      "noted",       "swapped",
                                                 "set aside", "unnoted",     "older moved", "kept",
                                                 "older gone", "cleared"};
    AppUpdateInstaller(std::shared_ptr<UpdateFetching> fetcher, std::shared_ptr<UpdateCommands> commands, Path cache,
                       std::optional<Path> rollback, std::function<std::string()> teamKey, Tools tools = {},
                       std::function<int64_t()> largestDownload = {});
    // `largestDownload`: releases listing a larger file are refused before anything is downloaded
    // (none: the default of the "updates.largestDownload" setting).

    static Path defaultCache();
    static Path defaultRollback();
    const Path& cache() const { return cache_; }
    const Path& rollback() const { return rollback_; }

    // Size first, then the checksum (upper-case hexadecimal in the manifest matches).
    static platform::Result<platform::Done, UpdateFailure> checkDownload(const Path& file, const ReleaseFile& listed);

    // Downloads the release with its signature, checks both, unpacks it and checks the copy against the
    // running application. The progress callback is called from other threads.
    asio::awaitable<platform::Result<Staged, UpdateError>> stage(UpdateOffer offer, Path replacing,
                                                                 std::optional<std::string> installed, Progress progress);

    // Puts a staged copy in place at once on this thread; with `recheck` the kept download is checked and
    // unpacked anew first.
    platform::Result<Path, UpdateError> applyNow(const Staged& staged, const Path& replacing,
                                                 const std::optional<std::string>& installed, bool recheck);
    // The same off this thread, always checking again.
    asio::awaitable<platform::Result<Path, UpdateError>> apply(Staged staged, Path replacing,
                                                               std::optional<std::string> installed, Progress progress);
    // Stages and installs in one go.
    asio::awaitable<platform::Result<Path, UpdateError>> install(UpdateOffer offer, Path replacing,
                                                                 std::optional<std::string> installed, Progress progress);

    Path rollbackCopy(const Path& app, const std::string& bundleID) const;
    // Finds what an install that was stopped half-way left beside the application and in the rollback
    // folder: the replaced copy becomes the rollback copy (or goes back in place when the application's
    // path is empty), and unfinished new copies are deleted.
    void recover(const Path& app, const std::string& bundleID) const;
    // Empties the cache folder except the rollback folder.
    void clearCache() const;

    // Opens the application anew once the process `afterQuitOf` has ended (at most about 121 s later);
    // true when the script started. Records the result for `takeLastRelaunch`.
    static bool relaunch(const Path& app, std::optional<int32_t> afterQuitOf, const std::string& shell);
    enum class RelaunchRecord { unset, started, failedToStart };
    // The last relaunch's record, set back to unset.
    static RelaunchRecord takeLastRelaunch();

private:
    struct Work;
    struct Claims;

    static platform::Result<platform::Done, UpdateFailure> checkDownload(const Path& file, const ReleaseFile& listed,
                                                                         const std::shared_ptr<std::atomic<bool>>& stop);

    std::shared_ptr<UpdateFetching> fetcher_;
    std::shared_ptr<UpdateCommands> commands_;
    Path cache_;
    Path rollback_;
    std::function<std::string()> teamKey_;
    Tools tools_;
    std::function<int64_t()> largestDownload_;
    // Who stages into which folder; shared with the workers, which outlive a cancelled stage.
    std::shared_ptr<Claims> claims_;
};

}  // namespace velto::kit
