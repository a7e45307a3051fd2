#pragma once
// The updater's static rules: reading a manifest, choosing its file, plain file names, the notes line,
// the update address, when a scheduled check is due, and the words about the last look.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/updater/UpdateRecords.h"

namespace velto::kit::AppUpdates {

inline constexpr const char* urlKey = "updates.url";
inline constexpr const char* everyHoursKey = "updates.everyHours";
inline constexpr const char* lastCheckKey = "updates.lastCheck";
// The largest download, in bytes, that a release may list.
inline constexpr const char* largestDownloadKey = "updates.largestDownload";
inline constexpr int64_t defaultLargestDownload = int64_t(2) << 30;
// Published for the kit's host applications; nothing here reads or writes it.
inline constexpr const char* lastResultKey = "updates.lastResult";
inline constexpr const char* bundleKey = "VeltoUpdateManifestURL";
inline constexpr int defaultEveryHours = 24;
inline constexpr double launchGraceSeconds = 300.0;
inline constexpr std::size_t largestManifest = 1000000;
const std::vector<std::pair<int, std::string>>& everyHoursChoices();

platform::Result<ReleaseManifest, UpdateFailure> parse(std::string_view bytes);
// The file a product of this kind downloads: its own kind first, else the disk image.
std::optional<ReleaseFile> file(ReleaseFileKind kind, const ReleaseManifest& manifest);
bool isPlainFileName(std::string_view name);
// The first non-empty line of the notes, trimmed of spaces and tabs, at most 200 characters.
std::string notesLine(const std::optional<std::string>& notes);

// The manifest's address, or the sentence that refuses the text (https, or http to this computer).
platform::Result<std::string, UpdateFailure> manifestURL(std::string_view text);
bool isDue(std::string_view urlText, int64_t everyHours, std::optional<platform::Date> lastCheck,
           platform::Date now, bool launching);
std::string lastCheckedWords(std::optional<platform::Date> lastCheck, platform::Date now);

}  // namespace velto::kit::AppUpdates
