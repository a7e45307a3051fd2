#pragma once
// How a fuzz input drives the release archive reader, shared by the fuzz target and the test that replays
// the inputs it found: the bytes are unpacked into a fresh folder of a scratch folder. Whatever the
// archive holds, nothing may appear in the scratch folder beside that folder, and no link unpacked may
// lead out of it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "VeltoKit/updater/ReleaseArchive.h"

namespace velto::fuzz {

// The first broken promise, or empty. `scratch` is emptied first, but for an empty folder and the
// archive's file, which are used again: most inputs are refused before anything is written, and each
// file-system call is a good part of what a run costs.
inline std::string runArchiveInput(const std::uint8_t* data, std::size_t size, const std::filesystem::path& scratch) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path into = scratch / "into", release = scratch / "release.tar";
    for (const auto& entry : fs::directory_iterator(scratch, ec)) {
        std::error_code kept;
        if (entry.path() == release && entry.is_regular_file(kept)) continue;
        if (entry.path() == into && entry.is_directory(kept) && !entry.is_symlink(kept) && fs::is_empty(into, kept) && !kept)
            continue;
        fs::remove_all(entry.path(), kept);
    }
    fs::create_directories(into, ec);
    std::ofstream(release, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    const auto refused = kit::ReleaseArchive::unpack(release, into);

    for (const auto& entry : fs::directory_iterator(scratch, ec))
        if (entry.path() != into && entry.path() != release)
            return "a member landed beside the folder: " + entry.path().filename().string();
    const fs::path root = fs::canonical(into, ec);
    for (auto it = fs::recursive_directory_iterator(into, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const auto type = it->symlink_status(ec).type();
        if (type != fs::file_type::regular && type != fs::file_type::directory && type != fs::file_type::symlink)
            return "an odd member was unpacked: " + it->path().string();
        if (type != fs::file_type::symlink) continue;
        // Judged by where it points, whether or not anything is there.
        const auto to = fs::read_symlink(it->path(), ec);
        if (ec) return "a link can't be read: " + it->path().string();
        const auto from = fs::canonical(it->path().parent_path(), ec);
        if (ec) return "a link's folder can't be read: " + it->path().string();
        const auto target = fs::weakly_canonical(from / to, ec).lexically_normal().string();
        if (ec || (target != root.string() && !target.starts_with(root.string() + "/")))
            return "a link leads out of the folder: " + it->path().string();
    }
    if (refused && *refused != kit::ReleaseArchive::Refusal::unreadable && !fs::is_empty(into, ec))
        return "a refused archive wrote members";
    return {};
}

}  // namespace velto::fuzz
