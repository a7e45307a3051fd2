/*
 * Cuts names out of a path by its text alone; the extension builds on the last component.
 */
#include "Platform/foundation/PathName.h"

namespace velto::platform {

std::string lastPathComponent(std::string_view path) {
    if (path.empty()) return {};
    std::size_t end = path.find_last_not_of('/');
    if (end == std::string_view::npos) return "/";
    std::string_view trimmed = path.substr(0, end + 1);
    // "a/b/" is now "a/b": the slash at 1 leaves "b".
    std::size_t slash = trimmed.rfind('/');
    return std::string(slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1));
}

std::string pathExtension(std::string_view path) {
    const std::string last = lastPathComponent(path);
    const auto dot = last.rfind('.');
    if (dot == std::string::npos || dot == 0) return "";
    // For "file." this starts at the size, which substr allows, giving "".
    return last.substr(dot + 1);
}

}  // namespace velto::platform
