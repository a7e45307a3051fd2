#include "Platform/foundation/BundleFacts.h"

#include <unistd.h>

#include "Platform/foundation/Utf8.h"

namespace velto::platform {

namespace fs = std::filesystem;

BundleFacts BundleFacts::at(const fs::path& bundle) {
    BundleFacts facts{bundle.string(), PropertyList()};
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
    if (ec) return fs::current_path(ec);
    return bundlePathOf(self);
}

std::optional<fs::path> resourcesPath(const fs::path& bundle) {
    std::error_code ec;
    fs::path folder = bundle / "Contents" / "Resources";
    if (!fs::is_directory(folder, ec)) return std::nullopt;
    return folder;
}

std::optional<std::string> executablePath(pid_t pid) {
    char buffer[4096];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
    if (n < 1) return std::nullopt;
    return utf8WithReplacement(std::string_view(buffer, static_cast<std::size_t>(n)));
}

}  // namespace velto::platform
