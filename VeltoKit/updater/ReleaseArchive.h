#pragma once
// A release archive (tar, compressed or not, or zip) read and unpacked in-process. Every member is
// looked at before anything is written: a member that would land outside the folder (an absolute
// name, "..", a link leading out, a path through a link), that is no file, folder or link, or whose
// path is longer or deeper than an application's ever is refuses the whole archive, and so do members
// whose sizes sum past a ceiling or the free space of the folder's disk. Unpacking then runs with the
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
    // Asked to stop.
    cancelled,
};

// Why the member names, links and sizes of an archive can't be unpacked into a folder; none when they can.
// The sizes are held to `largest` alone.
std::optional<Refusal> check(const std::filesystem::path& archive, const std::function<bool()>& cancelled = {},
                             std::uint64_t largest = largestUnpacked);

// Checks every member, their sizes held to `largest` and to the free space where `into` (which must
// exist) lies, then unpacks them into `into`. Every refusal but `unreadable` and `cancelled` comes
// before anything is written; after those two part of the archive may be inside `into`, never outside.
std::optional<Refusal> unpack(const std::filesystem::path& archive, const std::filesystem::path& into,
                              const std::function<bool()>& cancelled = {}, std::uint64_t largest = largestUnpacked);

}  // namespace velto::kit::ReleaseArchive
