#pragma once
// A release archive (tar, compressed or not, or zip) read and unpacked in-process. Every member is
// looked at before anything is written: a member that would land outside the folder (an absolute
// name, "..", a link leading out, a path through a link), that is no file, folder or link, or whose
// path is longer or deeper than an application's ever is refuses the whole archive. Unpacking then runs with the library's own guards against the same tricks.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace velto::kit::ReleaseArchive {

// The longest member path taken, in bytes and in names.
inline constexpr std::size_t longestPath = 4096;
inline constexpr std::size_t deepestPath = 128;

enum class Refusal {
    // Not an archive of a kind read here, or broken.
    unreadable,
    // A member would land outside the folder.
    escapes,
    // A device, pipe or socket.
    oddMember,
    // A member's path is longer or more folders deep than any application's.
    tooDeep,
    // Asked to stop.
    cancelled,
};

// Why the member names and links of an archive can't be unpacked into a folder; none when they can.
std::optional<Refusal> check(const std::filesystem::path& archive, const std::function<bool()>& cancelled = {});

// Checks every member, then unpacks them into `into` (which must exist). On a refusal or a failure part
// of the archive may have been written inside `into`, never outside it.
std::optional<Refusal> unpack(const std::filesystem::path& archive, const std::filesystem::path& into,
                              const std::function<bool()>& cancelled = {});

}  // namespace velto::kit::ReleaseArchive
