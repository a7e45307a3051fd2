#include "VeltoKit/updater/ReleaseArchive.h"

#include <archive.h>
#include <archive_entry.h>

#include <sys/statvfs.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Platform/foundation/LazyLibrary.h"

namespace velto::kit::ReleaseArchive {

namespace fs = std::filesystem;

namespace {

#define VELTO_ARCHIVE_CALLS(X) X(archive_entry_filetype) X(archive_entry_hardlink) X(archive_entry_pathname) X(archive_entry_perm) X(archive_entry_set_hardlink) X(archive_entry_set_pathname) X(archive_entry_set_perm) X(archive_entry_size) X(archive_entry_size_is_set) X(archive_entry_symlink) X(archive_filter_count) X(archive_read_data_block) X(archive_read_data_skip) X(archive_read_free) X(archive_read_new) X(archive_read_next_header) X(archive_read_open_filename) X(archive_read_support_filter_bzip2) X(archive_read_support_filter_gzip) X(archive_read_support_filter_xz) X(archive_read_support_filter_zstd) X(archive_read_support_format_tar) X(archive_read_support_format_zip) X(archive_write_close) X(archive_write_data_block) X(archive_write_disk_new) X(archive_write_disk_set_options) X(archive_write_finish_entry) X(archive_write_free) X(archive_write_header)
VELTO_LAZY_CALLS(ArchiveCalls, VELTO_ARCHIVE_CALLS)

// Opened when an update is first checked or unpacked; none when the library isn't installed.
const ArchiveCalls* archiveCalls() { return platform::lazyCalls<ArchiveCalls>("libarchive.so.13"); }

using Reader = std::unique_ptr<archive, int (*)(archive*)>;
using Writer = std::unique_ptr<archive, int (*)(archive*)>;

// Only the formats and compressions releases come in, all read by the library itself (never through an
// outside program).
Reader openReader(const fs::path& file) {
    const ArchiveCalls* calls = archiveCalls();
    if (!calls) return Reader(nullptr, nullptr);
    const ArchiveCalls& lib = *calls;
    Reader reader(lib.archive_read_new(), lib.archive_read_free);
    if (!reader) return reader;
    archive* a = reader.get();
    lib.archive_read_support_format_tar(a);
    lib.archive_read_support_format_zip(a);
    lib.archive_read_support_filter_gzip(a);
    lib.archive_read_support_filter_bzip2(a);
    lib.archive_read_support_filter_xz(a);
    lib.archive_read_support_filter_zstd(a);
    if (lib.archive_read_open_filename(a, file.c_str(), 1 << 16) != ARCHIVE_OK) reader.reset();
    return reader;
}

std::vector<std::string_view> split(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        auto slash = text.find('/', start);
        auto part = text.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (!part.empty() && part != ".") out.push_back(part);
        if (slash == std::string_view::npos) return out;
        start = slash + 1;
    }
}

// A member's place inside the folder, "a/b/c"; `escapes` when it is absolute or climbs with "..",
// `tooDeep` past the longest or deepest path taken.
std::optional<Refusal> place(const char* name, std::string& out) {
    out.clear();
    if (!name) return Refusal::escapes;
    std::string_view text(name);
    if (text.size() > longestPath) return Refusal::tooDeep;
    if (text.starts_with('/')) return Refusal::escapes;
    std::size_t names = 0;
    for (auto part : split(text)) {
        if (part == "..") return Refusal::escapes;
        if (++names > deepestPath) return Refusal::tooDeep;
        if (!out.empty()) out += '/';
        out += part;
    }
    return std::nullopt;
}

std::optional<std::string> place(const char* name) {
    std::string out;
    if (place(name, out)) return std::nullopt;
    return out;
}

std::size_t depth(const std::string& place) {
    return place.empty() ? 0 : std::size_t(std::count(place.begin(), place.end(), '/')) + 1;
}

// A link stays inside when it is relative and climbs, only at its start, no higher than the folder its
// member lies in. Links inside it then can't lead out either: each one is held to the same rule, and no
// member is written through a link (checked over the whole listing).
bool linkStaysInside(const std::string& member, std::string_view target) {
    if (target.empty() || target.starts_with('/')) return false;
    std::size_t climbs = 0;
    bool forward = false;
    for (auto part : split(target)) {
        if (part == "..") {
            if (forward) return false;
            ++climbs;
        } else {
            forward = true;
        }
    }
    return climbs + 1 <= depth(member);
}

// Every place named in the archive as a tree of names, so that a place beneath a link is found with one
// look-up per name, and what a hard link's target last was is known when the link comes.
class Listing {
public:
    struct Kind {
        int type = 0;
        std::string link;
    };

    Listing() : nodes_(1) {}

    std::size_t add(const std::string& place) {
        std::size_t at = 0;
        for (auto part : split(place)) {
            auto [it, added] = children_.try_emplace(Key{at, std::string(part)}, nodes_.size());
            if (added) nodes_.emplace_back();
            nodes_[at].parent = true;
            at = it->second;
        }
        return at;
    }

    // What the last member at `place` was; none when no member stood there.
    const Kind* find(const std::string& place) const {
        std::size_t at = 0;
        for (auto part : split(place)) {
            auto it = children_.find(Key{at, std::string(part)});
            if (it == children_.end()) return nullptr;
            at = it->second;
        }
        return nodes_[at].kind.type ? &nodes_[at].kind : nullptr;
    }

    void set(std::size_t node, Kind kind) {
        if (kind.type == AE_IFLNK) nodes_[node].wasLink = true;
        nodes_[node].kind = std::move(kind);
    }

    // Whether some place lies beneath a name that was a link at any moment of the listing.
    bool throughLink() const {
        return std::any_of(nodes_.begin(), nodes_.end(), [](const Node& n) { return n.wasLink && n.parent; });
    }

private:
    struct Key {
        std::size_t parent;
        std::string name;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const { return std::hash<std::string>{}(k.name) * 31 + k.parent; }
    };
    struct Node {
        Kind kind;
        bool wasLink = false;
        bool parent = false;
    };
    std::vector<Node> nodes_;
    std::unordered_map<Key, std::size_t, KeyHash> children_;
};

constexpr std::uint64_t unlimited = std::numeric_limits<std::uint64_t>::max();

// What the members fill, their bytes held to the ceiling and their blocks to the free space on the disk;
// the sums never wrap. Whether they leave the reserve is judged once all are summed, so that the refusal
// can tell a disk too small from one that is only short of the reserve.
struct Budget {
    std::uint64_t largest;
    std::uint64_t free = unlimited;
    std::uint64_t used = 0;
    std::uint64_t filled = 0;

    std::optional<Refusal> take(std::uint64_t bytes) {
        if (bytes > largest - used) return Refusal::tooLarge;
        if (free != unlimited) {
            // A size is at most 2^63, so whole blocks of it fit.
            const std::uint64_t onDisk = (bytes / block + (bytes % block != 0) + 1) * block;
            if (onDisk > free - filled) return Refusal::noRoom;
            filled += onDisk;
        }
        used += bytes;
        return std::nullopt;
    }
    bool leavesReserve() const { return free == unlimited || free - filled >= reserve; }
};

// Where a block of a member's data ends.
std::uint64_t blockEnd(la_int64_t offset, std::size_t size) {
    const std::uint64_t from = offset < 0 ? unlimited : std::uint64_t(offset);
    return size > unlimited - from ? unlimited : from + size;
}

// A member's size as its header lists it; none when it lists none.
std::optional<std::uint64_t> listedSize(archive_entry* entry) {
    const ArchiveCalls& lib = *archiveCalls();
    const la_int64_t size = lib.archive_entry_size(entry);
    if (!lib.archive_entry_size_is_set(entry) || size < 0) return std::nullopt;
    return std::uint64_t(size);
}

// Passes over a member's data. Through a compression that means unpacking it, so it is read a block at a
// time with the stop asked between blocks; else it is a seek.
std::optional<Refusal> passOver(archive* a, const std::function<bool()>& cancelled) {
    const ArchiveCalls& lib = *archiveCalls();
    if (!cancelled || lib.archive_filter_count(a) <= 1)
        return lib.archive_read_data_skip(a) < ARCHIVE_WARN ? std::optional(Refusal::unreadable) : std::nullopt;
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        if (cancelled()) return Refusal::cancelled;
        const int got = lib.archive_read_data_block(a, &block, &size, &offset);
        if (got == ARCHIVE_EOF) return std::nullopt;
        if (got < ARCHIVE_WARN) return Refusal::unreadable;
    }
}

std::optional<Refusal> read(archive* a, const std::function<bool()>& cancelled, Budget& budget) {
    const ArchiveCalls& lib = *archiveCalls();
    Listing listing;
    std::string at, target;
    archive_entry* entry = nullptr;
    for (;;) {
        if (cancelled && cancelled()) return Refusal::cancelled;
        const int r = lib.archive_read_next_header(a, &entry);
        if (r == ARCHIVE_EOF) break;
        if (r < ARCHIVE_WARN) return Refusal::unreadable;
        if (auto refused = place(lib.archive_entry_pathname(entry), at)) return refused;
        Listing::Kind kind{int(lib.archive_entry_filetype(entry)), {}};
        // A hard link's own type may read as none. The library makes it a second name of whatever its
        // target is at that moment, a link included, which is then judged where the new name lies.
        if (const char* hard = lib.archive_entry_hardlink(entry)) {
            if (auto refused = place(hard, target)) return refused;
            if (target.empty()) return Refusal::escapes;
            listing.add(target);
            const Listing::Kind* was = listing.find(target);
            if (!was || (was->type != AE_IFREG && was->type != AE_IFLNK)) return Refusal::unreadable;
            kind = *was;
        } else if (kind.type == AE_IFLNK) {
            const char* link = lib.archive_entry_symlink(entry);
            if (!link) return Refusal::escapes;
            kind.link = link;
        }
        if (kind.type != AE_IFREG && kind.type != AE_IFDIR && kind.type != AE_IFLNK) return Refusal::oddMember;
        // Only a folder may stand for the folder itself ("./").
        if (at.empty() && kind.type != AE_IFDIR) return Refusal::escapes;
        if (kind.type == AE_IFLNK && !linkStaysInside(at, kind.link)) return Refusal::escapes;
        listing.set(listing.add(at), std::move(kind));
        // A member that lists no size (a zip without its directory, read as a stream) is no release's.
        const auto size = listedSize(entry);
        if (!size) return Refusal::unreadable;
        if (auto refused = budget.take(*size)) return refused;
        if (auto refused = passOver(a, cancelled)) return refused;
    }
    if (listing.throughLink()) return Refusal::escapes;
    return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> diskFreeSpace(const fs::path& folder) {
    struct statvfs st {};
    if (::statvfs(folder.c_str(), &st) != 0) return std::nullopt;
    const std::uint64_t blocks = st.f_bavail, size = st.f_frsize;
    return size != 0 && blocks > unlimited / size ? unlimited : blocks * size;
}

std::optional<Refusal> check(const fs::path& archive, const std::function<bool()>& cancelled, std::uint64_t largest) {
    auto reader = openReader(archive);
    if (!reader) return Refusal::unreadable;
    Budget budget{largest};
    return read(reader.get(), cancelled, budget);
}

std::optional<Refusal> unpack(const fs::path& archivePath, const fs::path& into, const std::function<bool()>& cancelled,
                              std::uint64_t largest, const FreeSpace& freeSpace, Room* room) {
    std::error_code ec;
    // Without links of its own in the way, so that the library's link guard judges only what the
    // archive makes.
    const fs::path root = fs::canonical(into, ec);
    if (ec) return Refusal::unreadable;
    const auto free = freeSpace ? freeSpace(root) : std::nullopt;
    Budget checked{largest, free.value_or(unlimited)};
    {
        auto reader = openReader(archivePath);
        if (!reader) return Refusal::unreadable;
        if (auto refused = read(reader.get(), cancelled, checked)) {
            if (room && *refused == Refusal::noRoom) *room = {checked.filled, checked.free};
            return refused;
        }
        if (!checked.leavesReserve()) {
            if (room) *room = {checked.filled, checked.free};
            return Refusal::noReserve;
        }
    }
    // No more than the check summed is written: a member whose data runs past the size it listed (which
    // the check can't see without reading the data), or an archive that changed since, is broken.
    Budget writing{checked.used};
    auto reader = openReader(archivePath);
    if (!reader) return Refusal::unreadable;
    const ArchiveCalls& lib = *archiveCalls();
    Writer writer(lib.archive_write_disk_new(), lib.archive_write_free);
    if (!reader || !writer) return Refusal::unreadable;
    archive* in = reader.get();
    archive* out = writer.get();
    lib.archive_write_disk_set_options(out, ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                            ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    archive_entry* entry = nullptr;
    for (;;) {
        if (cancelled && cancelled()) return Refusal::cancelled;
        const int r = lib.archive_read_next_header(in, &entry);
        if (r == ARCHIVE_EOF) break;
        if (r < ARCHIVE_WARN) return Refusal::unreadable;
        // Checked above; read again from the same file, so checked again.
        auto at = place(lib.archive_entry_pathname(entry));
        if (!at) return Refusal::escapes;
        lib.archive_entry_set_pathname(entry, (root / *at).c_str());
        if (const char* hard = lib.archive_entry_hardlink(entry)) {
            auto target = place(hard);
            if (!target || target->empty()) return Refusal::escapes;
            lib.archive_entry_set_hardlink(entry, (root / *target).c_str());
        }
        // Nobody but the owner may change what is unpacked, and nothing in it runs as its owner or group.
        lib.archive_entry_set_perm(entry, lib.archive_entry_perm(entry) & 0755);
        const auto listed = listedSize(entry);
        if (!listed || writing.take(*listed)) return Refusal::unreadable;
        if (lib.archive_write_header(out, entry) < ARCHIVE_WARN) return Refusal::unreadable;
        if (*listed > 0) {
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            for (;;) {
                if (cancelled && cancelled()) return Refusal::cancelled;
                const int got = lib.archive_read_data_block(in, &block, &size, &offset);
                if (got == ARCHIVE_EOF) break;
                if (got < ARCHIVE_WARN || blockEnd(offset, size) > *listed) return Refusal::unreadable;
                if (lib.archive_write_data_block(out, block, size, offset) < ARCHIVE_WARN) return Refusal::unreadable;
            }
        }
        if (lib.archive_write_finish_entry(out) < ARCHIVE_WARN) return Refusal::unreadable;
    }
    if (lib.archive_write_close(out) < ARCHIVE_WARN) return Refusal::unreadable;
    return std::nullopt;
}

}  // namespace velto::kit::ReleaseArchive
