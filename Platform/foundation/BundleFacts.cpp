/*
 * Finds bundles from executable paths and running processes, and reads the information list inside
 * them. Paths of running programs come from /proc links; bundlePathOf then goes by folder names
 * alone and doesn't touch the disk.
 */
#include "Platform/foundation/BundleFacts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

#include "Platform/foundation/Utf8.h"

namespace velto::platform {

namespace fs = std::filesystem;

BundleFacts BundleFacts::at(const fs::path& bundle) {
    BundleFacts facts{bundle.string(), PropertyList()};
    // A list whose root is not a dictionary is passed over, so `info` stays the empty one.
    if (auto info = readPropertyListFile(bundle / "Contents" / "Info.plist"); info && info->dictionary())
        facts.info = std::move(*info);
    return facts;
}

std::optional<std::string> teamIdentifierFromInfo(const std::string& bundlePath) {
    return BundleFacts::at(bundlePath).info.text(teamIdentifierKey);
}

fs::path bundlePathOf(const fs::path& executable) {
    const fs::path folder = executable.parent_path();
    if (folder.filename() == "MacOS" && folder.parent_path().filename() == "Contents") {
        const fs::path bundle = folder.parent_path().parent_path();
        if (bundle.extension() == ".app" || bundle.extension() == ".appex") return bundle;
    }
    return folder;
}

fs::path mainBundlePath() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    // The working folder stands in when the link can't be read; with `ec` passed again, a second
    // failure gives an empty path instead of throwing.
    if (ec) return fs::current_path(ec);
    return bundlePathOf(self);
}

std::optional<fs::path> resourcesPath(const fs::path& bundle) {
    std::error_code ec;
    fs::path folder = bundle / "Contents" / "Resources";
    if (!fs::is_directory(folder, ec)) return std::nullopt;
    return folder;
}

std::optional<fs::path> programFileOf(pid_t pid) {
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    std::error_code ec;
    std::string path = fs::read_symlink(link, ec).string();
    if (ec || path.empty()) return std::nullopt;
    // The link names a file that is gone by its old path and this mark; the file itself has no name left.
    constexpr std::string_view gone = " (deleted)";
    // A file may really be called "x (deleted)", so the mark is cut only when stat, which reaches
    // the running file through the link, counts no names left for it.
    struct stat st {};
    if (path.ends_with(gone) && ::stat(link.c_str(), &st) == 0 && st.st_nlink == 0) path.resize(path.size() - gone.size());
    return fs::path(path);
}

std::optional<std::string> executablePath(pid_t pid) {
    const auto file = programFileOf(pid);
    if (!file) return std::nullopt;
    return utf8WithReplacement(file->native());
}

}  // namespace velto::platform
