#pragma once
// A release archive (tar, compressed or not, or zip) read and unpacked in-process. Every member is
// looked at before anything is written: a member that would land outside the folder (an absolute
// name, "..", a link leading out, a path through a link), that is no file, folder or link, or whose
// path is longer or deeper than an application's ever is refuses the whole archive, and so do members
// whose sizes sum past a ceiling or that would leave less than a reserve free on the folder's disk. A
// stop is asked between members and between blocks of their data. Unpacking then runs with the
// library's own guards against the same tricks, holds each member to the size it listed, and takes no
// mode that lets others change what it writes.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace velto::kit::ReleaseArchive {

// The longest member path taken, in bytes and in names.
inline constexpr std::size_t longestPath = 4096;
inline constexpr std::size_t deepestPath = 128;
// The most the members' sizes may sum to: many times any application's.
inline constexpr std::uint64_t largestUnpacked = std::uint64_t(8) << 30;
// What an unpacking leaves free on the disk at the least: room for the system and for what the rest of
// the install and every other program write there meanwhile.
inline constexpr std::uint64_t reserve = std::uint64_t(512) << 20;
// On the disk a member takes its size in whole blocks, and a block more for its entry.
inline constexpr std::uint64_t block = 4096;

// What this account may still write on the disk where a folder lies; none when that can't be told.
using FreeSpace = std::function<std::optional<std::uint64_t>(const std::filesystem::path& folder)>;
std::optional<std::uint64_t> diskFreeSpace(const std::filesystem::path& folder);

enum class Refusal {
    // Not an archive of a kind read here, or broken (a member that lists no size, or whose data runs past it).
    unreadable,
    // A member would land outside the folder.
    escapes,
    // A device, pipe or socket.
    oddMember,
    // A member's path is longer or more folders deep than any application's.
    tooDeep,
    // The members' sizes sum past the ceiling.
    tooLarge,
    // They sum past the free space of the folder's disk.
    noRoom,
    // They fit in the free space, but would leave less than the reserve free.
    noReserve,
    // Asked to stop.
    cancelled,
};

// Why the member names, links and sizes of an archive can't be unpacked into a folder; none when they can.
// The sizes are held to `largest` alone.
std::optional<Refusal> check(const std::filesystem::path& archive, const std::function<bool()>& cancelled = {},
                             std::uint64_t largest = largestUnpacked);

// What the members take on the disk, in whole blocks (with `noRoom`, those summed until one didn't fit),
// and what the disk had free.
struct Room {
    std::uint64_t takes = 0;
    std::uint64_t free = 0;
};

// Checks every member, their sizes held to `largest` and what they take on the disk to the free space
// where `into` (which must exist) lies, less the reserve, then unpacks them into `into`. Every refusal
// but `unreadable` and `cancelled` comes before anything is written; after those two part of the archive
// may be inside `into`, never outside. `cancelled` is asked between members and between blocks of data.
// With `noRoom` and `noReserve`, `room` (when given) says what was short.
std::optional<Refusal> unpack(const std::filesystem::path& archive, const std::filesystem::path& into,
                              const std::function<bool()>& cancelled = {}, std::uint64_t largest = largestUnpacked,
                              const FreeSpace& freeSpace = diskFreeSpace, Room* room = nullptr);

}  // namespace velto::kit::ReleaseArchive
