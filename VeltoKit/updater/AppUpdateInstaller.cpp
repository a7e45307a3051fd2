#include "VeltoKit/updater/AppUpdateInstaller.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include <openssl/evp.h>

#include "Platform/dispatch/LoopReturn.h"
#include "Platform/foundation/BundleFacts.h"
#include "Platform/foundation/Environment.h"
#include "VeltoKit/updater/ReleaseSignature.h"
#include "VeltoKit/updater/ReleaseVersion.h"

namespace velto::kit {

using platform::Done;
using platform::Result;
using Path = AppUpdateInstaller::Path;

namespace {

// Runs blocking work on a thread of its own and resumes the caller on its executor, exactly once.
template <class R>
asio::awaitable<R> offThread(std::function<R()> work) {
    auto result = co_await asio::async_initiate<decltype(asio::use_awaitable), void(std::optional<R>)>(
        [&work](auto handler) {
            auto executor = asio::get_associated_executor(handler);
            auto back = std::make_shared<platform::LoopReturn<std::optional<R>>>(executor, std::move(handler));
            std::thread([job = std::move(work), back] { (*back)(std::optional<R>(job())); }).detach();
        },
        asio::use_awaitable);
    co_return std::move(*result);
}

void removeQuietly(const Path& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

bool pathExists(const Path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::optional<std::string> infoString(const Path& app, const char* key) {
    return platform::BundleFacts::at(app).info.text(key);
}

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

std::optional<std::string> sha256Hex(const Path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
    std::vector<char> piece(1 << 20);
    while (in) {
        in.read(piece.data(), std::streamsize(piece.size()));
        if (in.bad()) return std::nullopt;
        if (in.gcount() > 0) EVP_DigestUpdate(context.get(), piece.data(), std::size_t(in.gcount()));
    }
    unsigned char digest[32];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return std::nullopt;
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

std::string lower(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A member that would land outside the folder it is unpacked into.
bool escapes(const std::string& member) {
    if (member.starts_with("/")) return true;
    std::size_t start = 0;
    for (;;) {
        auto slash = member.find('/', start);
        if (member.substr(start, slash == std::string::npos ? std::string::npos : slash - start) == "..") return true;
        if (slash == std::string::npos) return false;
        start = slash + 1;
    }
}

const char* const copyFailed = "The new app wouldn't copy into place, so the old one was put back.";

struct Failed {
    UpdateError error;
};

[[noreturn]] void fail(UpdateFailure failure) { throw Failed{UpdateError(std::move(failure))}; }

std::mutex relaunchLock;
AppUpdateInstaller::RelaunchRecord lastRelaunch = AppUpdateInstaller::RelaunchRecord::unset;

}  // namespace

// The blocking steps, on whatever thread runs them.
struct AppUpdateInstaller::Work {
    const AppUpdateInstaller& installer;

    CommandResult runChecked(const std::string& program, const std::vector<std::string>& arguments) const {
        auto r = installer.commands_->run(program, arguments);
        if (r.status == SystemCommands::timedOut)
            fail(UpdateFailure::couldntInstall(Path(program).filename().string() +
                                               " took too long, so the update stopped. " + r.output));
        return r;
    }

    // The download passes its size, checksum and signature, or the failure says which it missed.
    void verify(const Path& download, const ReleaseFile& listed) const {
        auto checked = checkDownload(download, listed);
        if (!checked) fail(checked.error());
        if (auto problem = ReleaseSignature::problem(download, installer.teamKey_()))
            fail(UpdateFailure::notVerified(*problem));
    }

    Path copyOut(const Path& download, const Path& folder, const std::string& bundleID) const {
        std::filesystem::create_directories(folder);
        // No disk images here; releases are archives of the application folder.
        if (lower(download.extension().string()) == ".dmg") fail(UpdateFailure::couldntInstall("The disk image wouldn't open."));
        auto listing = runChecked(installer.tools_.bsdtar, {"-t", "-f", download.string()});
        if (listing.status != 0) fail(UpdateFailure::couldntInstall("The download wouldn't open."));
        std::size_t start = 0;
        while (start < listing.output.size()) {
            auto end = listing.output.find('\n', start);
            if (end == std::string::npos) end = listing.output.size();
            if (escapes(listing.output.substr(start, end - start)))
                fail(UpdateFailure::couldntInstall("The download holds a file that would land outside its folder, so it was not opened."));
            start = end + 1;
        }
        const Path app = folder / "app";
        removeQuietly(app);
        std::filesystem::create_directories(app);
        // bsdtar itself refuses to write through a link the archive made.
        auto unpacked = runChecked(installer.tools_.bsdtar, {"-x", "-f", download.string(), "-C", app.string()});
        if (unpacked.status != 0) fail(UpdateFailure::couldntInstall("The download wouldn't open."));
        for (const auto& candidate : apps(app))
            if (infoString(candidate, "CFBundleIdentifier") == bundleID) return candidate;
        fail(UpdateFailure::couldntInstall("The download has no copy of this app in it."));
    }

    std::optional<std::string> problem(const Path& candidate, const Path& replacing, const std::string& version,
                                       const std::optional<std::string>& installed) const {
        if (infoString(candidate, "CFBundleIdentifier") != infoString(replacing, "CFBundleIdentifier"))
            return "The download is a different app, so it was not installed.";
        if (infoString(candidate, "CFBundleShortVersionString") != version)
            return "The app in the download isn't the version the release lists, so it was not installed.";
        if (ReleaseVersion::compare(version, installed) <= 0)
            return "The download isn't newer than this app, so it was not installed.";
        return std::nullopt;
    }

    // Checks the kept download again and unpacks it anew, so that nothing changed since staging is installed.
    Path recheck(const Staged& staged, const Path& replacing, const std::optional<std::string>& installed) const {
        const Path download = staged.folder / staged.offer.file.name;
        verify(download, staged.offer.file);
        auto candidate = copyOut(download, staged.folder, staged.bundleID);
        if (auto p = problem(candidate, replacing, staged.offer.version, installed)) fail(UpdateFailure::notVerified(*p));
        return candidate;
    }

    bool programRuns(const Path& app) const {
        auto program = infoString(app, "CFBundleExecutable");
        if (!program || program->empty() || program->find('/') != std::string::npos) return false;
        const Path path = app / "Contents" / "MacOS" / *program;
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) && ::access(path.c_str(), X_OK) == 0;
    }

    // The application's path holds a whole copy at every moment: the new copy is made beside it, checked,
    // and swapped in by one exchange (or two renames with the old one put back when they fail).
    Path replace(const Path& app, const Path& candidate) const {
        const Path parent = app.parent_path();
        const std::string name = app.filename().string();
        if (!installer.tools_.canWrite(parent))
            fail(UpdateFailure::couldntInstall("This account can't change " + parent.filename().string() +
                                               ", so the app was not replaced. Nothing was changed."));
        const Path fresh = parent / (".update-new-" + name);
        const Path aside = parent / (".update-old-" + name);
        removeQuietly(fresh);
        // A set-aside copy is only stale while the app's own path holds one.
        if (pathExists(app)) removeQuietly(aside);

        auto copied = installer.commands_->run(installer.tools_.cp, {"-a", candidate.string(), fresh.string()});
        if (copied.status != 0 || !programRuns(fresh)) {
            removeQuietly(fresh);
            fail(UpdateFailure::couldntInstall(copyFailed));
        }
        if (installer.tools_.exchange(fresh, app)) return fresh;

        if (installer.tools_.rename(app, aside) != 0) {
            removeQuietly(fresh);
            fail(UpdateFailure::couldntInstall("The old app couldn't be set aside. Nothing was changed."));
        }
        if (installer.tools_.rename(fresh, app) != 0) {
            removeQuietly(fresh);
            if (installer.tools_.rename(aside, app) != 0)
                fail(UpdateFailure::couldntInstall("The new app wouldn't move into place and the old one couldn't be put back. "
                                                   "The old app is at " + aside.string() + "."));
            fail(UpdateFailure::couldntInstall(copyFailed));
        }
        return aside;
    }

    // The replaced copy becomes the rollback copy (copied when the rollback folder is on another file
    // system); when it can't get there it stays beside the app. It is never deleted before it is safe.
    void keepRollback(const Path& old, const Path& app, const std::string& bundleID) const {
        const Path target = installer.rollbackCopy(app, bundleID);
        std::error_code ec;
        std::filesystem::create_directories(target.parent_path(), ec);
        removeQuietly(target);
        const int moved = installer.tools_.rename(old, target);
        if (moved == 0) return;
        if (moved != EXDEV) return;
        auto copied = installer.commands_->run(installer.tools_.cp, {"-a", old.string(), target.string()});
        if (copied.status == 0)
            removeQuietly(old);
        else
            removeQuietly(target);
    }

    Path install(const Staged& staged, const Path& replacing, const std::optional<std::string>& installed,
                 bool check) const {
        try {
            std::error_code ec;
            if (!std::filesystem::exists(staged.candidate, ec))
                fail(UpdateFailure::couldntInstall("The downloaded update is gone, so it will be downloaded again."));
            Path candidate = check ? recheck(staged, replacing, installed) : staged.candidate;
            Path old = replace(replacing, candidate);
            keepRollback(old, replacing, staged.bundleID);
        } catch (...) {
            removeQuietly(staged.folder);
            throw;
        }
        installer.clearCache();
        return replacing;
    }
};

namespace {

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
                                       Tools tools)
    : fetcher_(std::move(fetcher)),
      commands_(std::move(commands)),
      cache_(std::move(cache)),
      teamKey_(std::move(teamKey)),
      tools_(std::move(tools)) {
    if (rollback)
        rollback_ = *rollback;
    else
        rollback_ = cache_ == defaultCache() ? defaultRollback() : cache_ / "Rollback";
    if (!tools_.canWrite) tools_.canWrite = [](const Path& p) { return ::access(p.c_str(), W_OK) == 0; };
    if (!tools_.exchange)
        tools_.exchange = [](const Path& a, const Path& b) {
            return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
        };
    if (!tools_.rename) tools_.rename = [](const Path& a, const Path& b) { return ::rename(a.c_str(), b.c_str()) == 0 ? 0 : errno; };
}

Path AppUpdateInstaller::defaultCache() {
    auto env = platform::processEnvironment();
    auto it = env.find("XDG_CACHE_HOME");
    Path base = it != env.end() && !it->second.empty() ? Path(it->second) : platform::homeFolder(env) / ".cache";
    return base / "Velto Updates";
}

Path AppUpdateInstaller::defaultRollback() {
    auto env = platform::processEnvironment();
    auto it = env.find("XDG_DATA_HOME");
    Path base = it != env.end() && !it->second.empty() ? Path(it->second) : platform::homeFolder(env) / ".local" / "share";
    return base / "Velto Updates";
}

Result<Done, UpdateFailure> AppUpdateInstaller::checkDownload(const Path& file, const ReleaseFile& listed) {
    std::error_code ec;
    auto size = std::filesystem::file_size(file, ec);
    const long long bytes = ec ? -1 : static_cast<long long>(size);
    if (bytes != listed.size)
        return UpdateFailure::notVerified("The download is " + std::to_string(bytes) + " bytes, not the " +
                                          std::to_string(listed.size) + " the release lists, so it was not used.");
    auto sum = sha256Hex(file);
    if (!sum || *sum != lower(listed.sha256))
        return UpdateFailure::notVerified(
            "The download's checksum doesn't match the one the release lists, so it was not used and nothing was changed.");
    return Done{};
}

asio::awaitable<Result<AppUpdateInstaller::Staged, UpdateError>> AppUpdateInstaller::stage(
    UpdateOffer offer, Path replacing, std::optional<std::string> installed, Progress progress) {
    auto bundleID = infoString(replacing, "CFBundleIdentifier");
    if (!bundleID) co_return UpdateError(UpdateFailure::couldntInstall("This app's own details won't read."));
    const Path folder = cache_ / offer.version;
    removeQuietly(folder);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) co_return UpdateError::other(ec.message());
    const Path download = folder / offer.file.name;
    if (progress) progress("Downloading " + offer.version);

    UpdateFetching::Progress fraction;
    if (progress) {
        struct Percent {
            std::mutex lock;
            int last = -1;
        };
        auto percent = std::make_shared<Percent>();
        fraction = [percent, progress, version = offer.version](double f) {
            const int whole = f <= 0 ? 0 : static_cast<int>(std::min(f, 1.0) * 100);
            {
                std::lock_guard guard(percent->lock);
                if (whole <= percent->last) return;
                percent->last = whole;
            }
            progress("Downloading " + version + ", " + std::to_string(whole) + "%");
        };
    }
    auto arrived = co_await fetcher_->download(offer.downloadURL, download, offer.file.size, fraction);
    std::optional<UpdateError> failure;
    if (arrived) {
        // The signature lies beside the file; none there is an unsigned release, refused below.
        auto signature = co_await fetcher_->manifestData(offer.downloadURL + ".sig");
        if (signature) {
            std::ofstream out(ReleaseSignature::signatureFile(download), std::ios::binary);
            out.write(signature->data(), std::streamsize(signature->size()));
            if (!out) failure = UpdateError::other("The download's signature couldn't be kept.");
        } else if (!signature.error().failure) {
            failure = UpdateError(UpdateFailure::couldntInstall("The download didn't arrive. Nothing was changed."));
        }
    } else {
        failure = arrived.error().failure
                      ? arrived.error()
                      : UpdateError(UpdateFailure::couldntInstall("The download didn't arrive. Nothing was changed."));
    }
    if (failure) {
        removeQuietly(folder);
        co_return *failure;
    }

    // Named before the co_await: GCC 12 mishandles a lambda temporary inside one.
    std::function<Result<Staged, UpdateError>()> checks = [this, offer, replacing, installed, progress, folder, download,
                                                           id = *bundleID]() {
        auto result = guarded<Staged>([&] {
            Work work{*this};
            if (progress) progress("Checking the download");
            auto checked = checkDownload(download, offer.file);
            if (!checked) fail(checked.error());
            if (progress) progress("Checking who signed it");
            if (auto problem = ReleaseSignature::problem(download, teamKey_())) fail(UpdateFailure::notVerified(*problem));
            auto candidate = work.copyOut(download, folder, id);
            if (auto p = work.problem(candidate, replacing, offer.version, installed)) fail(UpdateFailure::notVerified(*p));
            return Staged{offer, candidate, folder, id};
        });
        if (!result) removeQuietly(folder);
        return result;
    };
    auto staged = co_await offThread(std::move(checks));
    co_return staged;
}

Result<Path, UpdateError> AppUpdateInstaller::applyNow(const Staged& staged, const Path& replacing,
                                                       const std::optional<std::string>& installed, bool recheck) {
    return guarded<Path>([&] { return Work{*this}.install(staged, replacing, installed, recheck); });
}

asio::awaitable<Result<Path, UpdateError>> AppUpdateInstaller::apply(Staged staged, Path replacing,
                                                                     std::optional<std::string> installed,
                                                                     Progress progress) {
    std::function<Result<Path, UpdateError>()> work = [this, staged, replacing, installed, progress] {
        if (progress) progress("Replacing the app");
        return applyNow(staged, replacing, installed, true);
    };
    auto done = co_await offThread(std::move(work));
    co_return done;
}

asio::awaitable<Result<Path, UpdateError>> AppUpdateInstaller::install(UpdateOffer offer, Path replacing,
                                                                       std::optional<std::string> installed,
                                                                       Progress progress) {
    auto staged = co_await stage(offer, replacing, installed, progress);
    if (!staged) co_return staged.error();
    std::function<Result<Path, UpdateError>()> work = [this, s = *staged, replacing, installed, progress] {
        if (progress) progress("Replacing the app");
        return applyNow(s, replacing, installed, false);
    };
    auto done = co_await offThread(std::move(work));
    co_return done;
}

Path AppUpdateInstaller::rollbackCopy(const Path& app, const std::string& bundleID) const {
    return rollback_ / bundleID / ("previous-" + app.filename().string());
}

void AppUpdateInstaller::clearCache() const {
    std::error_code ec;
    const auto keep = std::filesystem::weakly_canonical(rollback_, ec).lexically_normal();
    std::vector<Path> entries;
    for (std::filesystem::directory_iterator it(cache_, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    for (const auto& entry : entries) {
        std::error_code e2;
        if (std::filesystem::weakly_canonical(entry, e2).lexically_normal() != keep) removeQuietly(entry);
    }
}

bool AppUpdateInstaller::relaunch(const Path& app, std::optional<int32_t> afterQuitOf, const std::string& shell) {
    static const char* script =
        "i=0; while [ -n \"$2\" ] && kill -0 \"$2\" 2>/dev/null && [ $i -lt 400 ]; do i=$((i+1)); sleep 0.3; done; "
        "sleep 1; exec \"$1\"";
    bool started = false;
    auto program = infoString(app, "CFBundleExecutable");
    if (program && !program->empty() && program->find('/') == std::string::npos) {
        std::vector<std::string> args{shell, "-c", script, "sh", (app / "Contents" / "MacOS" / *program).string(),
                                      afterQuitOf ? std::to_string(*afterQuitOf) : std::string()};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        auto envStrings = platform::environmentStrings(platform::processEnvironment());
        std::vector<char*> envp;
        for (auto& e : envStrings) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // A session of its own, so that the script outlives this process and its group.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        pid_t pid = 0;
        started = ::posix_spawn(&pid, shell.c_str(), nullptr, &attributes, argv.data(), envp.data()) == 0;
        posix_spawnattr_destroy(&attributes);
        // Reaped here while this process lives; inherited by init once it ends.
        if (started) std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    }
    std::lock_guard guard(relaunchLock);
    lastRelaunch = started ? RelaunchRecord::started : RelaunchRecord::failedToStart;
    return started;
}

AppUpdateInstaller::RelaunchRecord AppUpdateInstaller::takeLastRelaunch() {
    std::lock_guard guard(relaunchLock);
    return std::exchange(lastRelaunch, RelaunchRecord::unset);
}

}  // namespace velto::kit
