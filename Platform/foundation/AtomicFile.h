#pragma once
// Files the system owns are replaced whole: a temporary file in the same folder, fsync, rename.
// On any failure the old file stays as it was.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/foundation/Result.h"

namespace velto::platform {

struct WriteOptions {
    // Permission bits of the new file (a private file by default).
    unsigned mode = 0600;
    // Make missing parent folders (with mode 0700; folders that are there keep theirs).
    bool makeFolders = false;
};

Result<Done> writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, WriteOptions options = {});

// Deletes what saves of `path` that were killed before their rename left beside it; a save under way
// keeps its own. (Each save does this too; a repair that finds `path` gone calls it.)
void removeStaleTemporaries(const std::filesystem::path& path);

// Puts `from`, a file written in the same folder (as a download is), in place of `to`: its bytes reach
// the disk before the rename, and the rename after, so a crash leaves the old file or the whole new one.
Result<Done> replaceFileDurably(const std::filesystem::path& from, const std::filesystem::path& to);

// Whole contents of a regular file, or nothing when it is missing, not a regular file or unreadable.
// A file larger than `limit` bytes gives nothing.
std::optional<std::string> readFile(const std::filesystem::path& path, std::size_t limit = 64u << 20);

}  // namespace velto::platform
