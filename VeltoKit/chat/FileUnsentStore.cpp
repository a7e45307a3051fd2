/*
 * Keeps drafts, outgoing messages and their photos on disk, as a JSON list beside a folder of
 * image files. UnsentFiles does the blocking file work and remembers in its read state whether the
 * list may be replaced; FileUnsentStore sends each call to it through a strand and brings the
 * answer back to the main loop. Loading decodes the list and then fills in photo bytes; saving
 * writes the photos, then the list, then removes photo files that nothing names. Load should come
 * before save, because a save refuses to replace a list that was never read.
 */
#include "VeltoKit/chat/FileUnsentStore.h"

#include <stdio.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <set>
#include <system_error>

#include <fcntl.h>

#include <asio.hpp>

#include "Platform/dispatch/BackgroundPool.h"
#include "Platform/dispatch/LoopReturn.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/foundation/AtomicFile.h"
#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Sha256.h"
#include "Platform/foundation/Text.h"
#include "Platform/log/Logger.h"
#include "VeltoKit/discovery/JoinedHub.h"

namespace velto::kit {

namespace fs = std::filesystem;
using platform::json::Obj;
using platform::json::Ordered;
using Contents = UnsentStore::Contents;
using SaveError = UnsentStore::SaveError;

namespace {

const platform::Logger& unsentLog() {
    static const platform::Logger log("VeltoKit", "UnsentStore");
    return log;
}

struct SavedEntry {
    Route route;
    Draft draft;
    static SavedEntry read(const Obj& o) { return SavedEntry{o.required<Route>("route"), o.required<Draft>("draft")}; }
};

struct SavedProjectEntry {
    ProjectDraftKey key;
    Draft draft;
    static SavedProjectEntry read(const Obj& o) {
        return SavedProjectEntry{o.required<ProjectDraftKey>("key"), o.required<Draft>("draft")};
    }
};

// A list without projectDrafts still decodes, as having none, while drafts and outbox are
// required.
struct Saved {
    std::vector<SavedEntry> drafts;
    std::vector<OutgoingMessage> outbox;
    std::vector<SavedProjectEntry> projectDrafts;
    static Saved read(const Obj& o) {
        return Saved{o.required<std::vector<SavedEntry>>("drafts"), o.required<std::vector<OutgoingMessage>>("outbox"),
                     o.optional<std::vector<SavedProjectEntry>>("projectDrafts", {})};
    }
};

// The link itself is looked at, not its target, so a dangling link counts as present and its name
// isn't taken for free.
bool present(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Why a file that is there gave no bytes.
std::string unreadableWhy(const fs::path& path) {
    std::error_code ec;
    // Unlike present, this follows links, so a link to a folder is reported as a folder.
    const auto status = fs::status(path, ec);
    if (fs::is_directory(status)) return "It is a folder.";
    if (fs::is_regular_file(status)) {
        const auto size = fs::file_size(path, ec);
        if (!ec && size > (64u << 20)) return "It is larger than 64 MB.";
    }
    return "It isn't a file that can be read.";
}

std::string photoFileName(const DraftPhoto& photo) { return photo.id + ".jpg"; }

}  // namespace

std::string unsentFolderName(std::optional<std::string_view> hub) {
    if (!hub || hub->empty()) return "Unsent";
    // A digest holds only hex digits, so an id with slashes or of great length still gives one
    // valid folder name, 7 + 64 = 71 characters long.
    return "Unsent " + platform::sha256Hex(*hub);
}

std::string unsentFolderName(const JoinedHub& hub) {
    // An empty id would put every such hub's unsent work in one folder.
    if (hub.hubID && !hub.hubID->empty()) return unsentFolderName(std::string_view(*hub.hubID));
    // Lower case makes two spellings of one address lead to the same folder. Changing the order of
    // these fallbacks, or this folding, would point a hub at another folder and leave its unsent
    // work behind.
    if (!hub.addresses.empty()) return unsentFolderName(std::string_view(platform::asciiLowercased(hub.addresses.front())));
    return unsentFolderName(std::string_view(hub.key));
}

// The list and photo paths are built from folder_, which works because folder_ is declared before
// them; members are set in the order of their declaration.
UnsentFiles::UnsentFiles(fs::path folder, std::function<platform::Date()> now)
    : folder_(std::move(folder)), list_(folder_ / listName), photos_(folder_ / photosName), now_(std::move(now)) {}

// The id becomes part of a path, so load, save and the sweep all test it here. A slash would lead
// to another folder, a NUL would cut the name short in system calls, and a leading dot would make
// a hidden file.
bool UnsentFiles::plainPhotoId(std::string_view id) {
    return !id.empty() && id.front() != '.' && id.find('/') == std::string_view::npos &&
           id.find('\0') == std::string_view::npos;
}

std::string UnsentFiles::movedAsideName(platform::Date at) {
    const double unix = at.unixSeconds();
    // Floor, not truncation, keeps the fraction from going negative before 1970: -0.25 gives
    // second -1 and 750 ms.
    double whole = std::floor(unix);
    auto millis = static_cast<int>(std::lround((unix - whole) * 1000));
    // Rounding can reach 1000, which doesn't fit the three digits, so it is carried over: 12.9996
    // becomes 13 and 000.
    if (millis == 1000) {
        millis = 0;
        whole += 1;
    }
    const auto seconds = static_cast<std::time_t>(whole);
    std::tm parts{};
    ::gmtime_r(&seconds, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "Unsent.bad-%04d-%02d-%02dT%02d%02d%02d-%03d.json", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, millis);
    return text;
}

// The member names set here and in the toJson methods must match those the read functions ask for,
// or the next load takes the list for a broken one.
std::string UnsentFiles::encode(const Contents& contents) {
    Ordered out = Ordered::object();
    Ordered drafts = Ordered::array();
    for (const auto& [route, draft] : contents.drafts) {
        // Clearing a draft thus removes its entry at the next save. One of blanks alone is kept,
        // since isEmpty doesn't trim.
        if (draft.isEmpty()) continue;
        Ordered entry = Ordered::object();
        entry["route"] = route.toJson();
        entry["draft"] = draft.toJson();
        drafts.push_back(std::move(entry));
    }
    out["drafts"] = std::move(drafts);
    Ordered outbox = Ordered::array();
    for (const auto& m : contents.outbox) outbox.push_back(m.toJson());
    out["outbox"] = std::move(outbox);
    Ordered projects = Ordered::array();
    for (const auto& [key, draft] : contents.projectDrafts) {
        if (draft.isEmpty()) continue;
        Ordered entry = Ordered::object();
        entry["key"] = key.toJson();
        entry["draft"] = draft.toJson();
        projects.push_back(std::move(entry));
    }
    out["projectDrafts"] = std::move(projects);
    return out.dump();
}

platform::Result<Contents, platform::json::DecodeError> UnsentFiles::decode(std::string_view bytes) {
    auto saved = platform::json::decode<Saved>(bytes);
    if (!saved) return saved.error();
    Contents out;
    // The first entry of a route or key wins.
    for (auto& e : saved->drafts) out.drafts.try_emplace(e.route, std::move(e.draft));
    out.outbox = std::move(saved->outbox);
    for (auto& e : saved->projectDrafts) out.projectDrafts.try_emplace(e.key, std::move(e.draft));
    return out;
}

// Fills in the bytes and drops, in one pass, the photos that have no file to come from. A photo
// that stays also stays among those the next save holds, and that is what keeps its file from the
// sweep.
void UnsentFiles::fillPhotos(std::vector<DraftPhoto>& photos) const {
    std::erase_if(photos, [this](DraftPhoto& photo) {
        if (!plainPhotoId(photo.id)) {
            unsentLog().error("An unsent photo whose id isn't a file name was left out: %{public}s", photo.id);
            return true;
        }
        const fs::path file = photos_ / photoFileName(photo);
        if (!present(file)) return true;
        // There but unreadable: kept without bytes, so its file stays for a later try.
        if (auto bytes = platform::readFile(file)) photo.jpeg = std::move(*bytes);
        return false;
    });
}

void UnsentFiles::fillPhotos(Draft& draft) const { fillPhotos(draft.photos); }

// Ends in one of two states: ready when there was no list, it decoded or it was moved aside, and
// unreadable when something is still at the path that a save would destroy. A later load can turn
// unreadable into ready.
Contents UnsentFiles::load() {
    auto bytes = platform::readFile(list_);
    if (!bytes) {
        if (present(list_)) {
            state_ = ReadState::unreadable;
            unsentLog().error("Unsent.json couldn't be read, so it is left alone: %{public}s", unreadableWhy(list_));
        } else {
            state_ = ReadState::ready;
        }
        return {};
    }
    auto decoded = decode(*bytes);
    if (!decoded) {
        const std::string name = movedAsideName(now_());
        const fs::path aside = folder_ / name;
        // Never over another file: a folder or file already at the name keeps this one where it is.
        if (::renameat2(AT_FDCWD, list_.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
            state_ = ReadState::ready;
            unsentLog().error("Unsent.json didn't decode, so it was moved to %{public}s: %{public}s", name,
                              decoded.error().message());
        } else {
            // The error text is taken first, because later calls may change errno.
            const std::string why = std::strerror(errno);
            state_ = ReadState::unreadable;
            unsentLog().error("Unsent.json didn't decode and couldn't be moved aside, so it is left alone: %{public}s",
                              why);
        }
        return {};
    }
    state_ = ReadState::ready;
    Contents out = std::move(decoded).value();
    for (auto& [route, draft] : out.drafts) fillPhotos(draft);
    for (auto& m : out.outbox) fillPhotos(m.photos);
    for (auto& [key, draft] : out.projectDrafts) fillPhotos(draft);
    return out;
}

platform::Result<platform::Done, SaveError> UnsentFiles::save(const Contents& contents) {
    // No save clears this state; only another load can.
    if (state_ == ReadState::unreadable) return SaveError::notRead();
    // A save with no load before it passes only where no list exists, as in a new folder. Setting
    // ready matters for the save after it, which would otherwise find the list written here and be
    // refused.
    if (state_ == ReadState::notRead) {
        if (present(list_)) return SaveError::notRead();
        state_ = ReadState::ready;
    }

    std::error_code ec;
    if (!fs::is_directory(folder_, ec)) {
        fs::create_directories(folder_, ec);
        if (ec) return SaveError::fileSystem(ec.message());
        fs::permissions(folder_, fs::perms::owner_all, ec);
    }

    std::string bytes;
    try {
        // Encoding comes before any file is written, so a failure here leaves the old list and its
        // photos as they were.
        bytes = encode(contents);
    } catch (const std::exception& e) {
        return SaveError::fileSystem(e.what());
    }

    // Every photo of the contents, used for writing, for counting failures and for the sweep. One
    // held by both a draft and an outgoing message is listed twice; once its file is written, the
    // second turn finds it present.
    std::vector<const DraftPhoto*> held;
    for (const auto& [route, draft] : contents.drafts)
        for (const auto& p : draft.photos) held.push_back(&p);
    for (const auto& [key, draft] : contents.projectDrafts)
        for (const auto& p : draft.photos) held.push_back(&p);
    for (const auto& m : contents.outbox)
        for (const auto& p : m.photos) held.push_back(&p);

    // Photos before the list that names them: a kill in between leaves the old list, whose photos the
    // sweep (which runs only after a list is written) never took.
    std::int64_t notKept = 0;
    bool photosFolder = fs::is_directory(photos_, ec);
    if (!photosFolder) {
        fs::create_directories(photos_, ec);
        photosFolder = !ec && fs::is_directory(photos_, ec);
        if (photosFolder) fs::permissions(photos_, fs::perms::owner_all, ec);
    }
    if (!photosFolder) {
        // A missing photos folder doesn't stop the save: the words still reach the disk, and the
        // caller learns how many photos didn't.
        notKept = static_cast<std::int64_t>(held.size());
        unsentLog().error("The unsent photos folder couldn't be made: %{public}s",
                          ec ? ec.message() : std::string("Something else is there."));
    } else {
        // An id stands for fixed bytes: once its file exists, other bytes under the same id are
        // not written.
        for (const DraftPhoto* p : held) {
            if (!plainPhotoId(p->id)) {
                ++notKept;
                unsentLog().error("A photo in an unsent message couldn't be kept: %{public}s",
                                  "Its id isn't a file name: " + p->id);
                continue;
            }
            // A photo that load kept without bytes has nothing to write and isn't counted as a
            // failure.
            if (p->jpeg.empty()) continue;
            const fs::path file = photos_ / photoFileName(*p);
            if (present(file)) continue;  // written once per id, never again
            auto written = platform::writeFileAtomically(file, p->jpeg, {.mode = 0600});
            if (!written) {
                ++notKept;
                unsentLog().error("A photo in an unsent message couldn't be kept: %{public}s", written.error().message);
            }
        }
    }

    // If this write fails, the sweep isn't reached, so the old list still has its photos. Those
    // written above are extra files until a later save names them or sweeps them away.
    auto written = platform::writeFileAtomically(list_, bytes, {.mode = 0600});
    if (!written) return SaveError::fileSystem(written.error().message);

    if (photosFolder) {
        // Whatever else lies in the folder is up for removal: with photos a and b held, c.jpg
        // goes.
        std::set<std::string> keep;
        for (const DraftPhoto* p : held)
            if (plainPhotoId(p->id)) keep.insert(photoFileName(*p));
        // Paths are gathered first, since it is unspecified whether a directory walk shows entries
        // removed during it. A failed walk or removal doesn't fail the save; the next one tries
        // again.
        std::vector<fs::path> unused;
        for (fs::directory_iterator it(photos_, ec), end; !ec && it != end; it.increment(ec))
            if (!keep.count(it->path().filename().string())) unused.push_back(it->path());
        for (const auto& path : unused) fs::remove(path, ec);
    }
    // The list is already on disk here, so this error means a save that lacks some photos, not a
    // refused one.
    if (notKept > 0) return SaveError::photosNotKept(notKept);
    return platform::Done{};
}

// Shared, so that a call under way keeps the files and the strand alive even when the store itself
// is gone: each posted job holds a reference.
struct FileUnsentStore::Owner {
    Owner(fs::path folder, platform::BackgroundPool& pool, std::function<platform::Date()> now)
        : files(std::move(folder), std::move(now)), loop(pool.loop()), strand(asio::make_strand(pool.pool().get_executor())) {}

    UnsentFiles files;  // touched only on the strand, but for its folder
    platform::MainLoop& loop;
    asio::strand<asio::thread_pool::executor_type> strand;

    template <class R, class F>
    static asio::awaitable<R> run(std::shared_ptr<Owner> self, F job) {
        // The coroutine suspends, the job runs on the strand, and its result goes to a LoopReturn
        // that holds the waiting handler and the main loop's executor. The strand runs one job at
        // a time, so UnsentFiles needs no lock. Capturing self and job by reference works because
        // both live in the suspended coroutine's frame.
        co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(R)>(
            [&self, &job](auto handler) {
                auto back = std::make_shared<platform::LoopReturn<R>>(self->loop.executor(), std::move(handler));
                asio::post(self->strand, [self, job = std::move(job), back]() mutable { (*back)(job(self->files)); });
            },
            asio::use_awaitable);
    }
};

FileUnsentStore::FileUnsentStore(fs::path folder, platform::BackgroundPool& pool, std::function<platform::Date()> now)
    : owner_(std::make_shared<Owner>(std::move(folder), pool, std::move(now))) {}

// Read without going through the strand, which works because the folder is set at construction and
// no call changes it.
const fs::path& FileUnsentStore::folder() const { return owner_->files.folder(); }

platform::Awaitable<Contents> FileUnsentStore::load() {
    co_return co_await Owner::run<Contents>(owner_, [](UnsentFiles& f) { return f.load(); });
}

platform::Awaitable<platform::Result<platform::Done, SaveError>> FileUnsentStore::save(Contents contents) {
    using Saved = platform::Result<platform::Done, SaveError>;
    // The job owns its contents, so the caller's drafts may change while the save waits its turn.
    co_return co_await Owner::run<Saved>(owner_, [c = std::move(contents)](UnsentFiles& f) { return f.save(c); });
}

}  // namespace velto::kit
