/*
 * Keeps one autostart desktop entry on disk and treats that file as the whole record of the
 * registration, so no result is cached between calls. registerItem writes the entry, status reads
 * it back line by line, and unregister deletes it. entryIn only works out a path and touches no
 * file.
 */
#include "Platform/services/LoginItem.h"

#include <sstream>

#include "Platform/foundation/AtomicFile.h"

namespace velto::platform {

namespace fs = std::filesystem;

fs::path LoginItem::entryIn(const Environment& environment, const std::string& id) {
    fs::path config;
    if (auto it = environment.find("XDG_CONFIG_HOME"); it != environment.end() && !it->second.empty() &&
                                                        it->second.front() == '/')
        config = it->second;
    else
        config = homeFolder(environment) / ".config";
    return config / "autostart" / (id + ".desktop");
}

// The order of the passes matters: "$" first becomes "\$", then the second pass doubles that
// backslash to give "\\$". A "%" comes out as "%%".
std::string execArgument(const std::string& program) {
    std::string quoted = "\"";
    for (char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (char c : quoted) {
        if (c == '\\') value += '\\';
        value += c;
    }
    return value;
}

LoginItem::Status LoginItem::status() const {
    std::error_code ec;
    // The link itself is examined, so an entry that is a dangling link counts as present and is
    // left for the read to judge.
    if (!fs::exists(fs::symlink_status(entry_, ec))) return Status::notRegistered;
    auto text = readFile(entry_, 64 * 1024);
    if (!text) return Status::notFound;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);)
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return Status::notRegistered;
    return Status::enabled;
}

Result<Done> LoginItem::registerItem() {
    const std::string program = program_.string();
    // A line break in the path would end the Exec line early and turn the rest into another line
    // of the entry.
    if (program.empty() || program.find_first_of("\n\r") != std::string::npos)
        return Error{"The application's path can't be written in a login entry."};
    const std::string entry = "[Desktop Entry]\nType=Application\nName=Velto Connect\nExec=" + execArgument(program) +
                              " --at-login\nTerminal=false\nNoDisplay=true\n";
    return writeFileAtomically(entry_, entry, WriteOptions{0644, true});
}

Result<Done> LoginItem::unregister() {
    std::error_code ec;
    fs::remove(entry_, ec);
    if (ec) return Error{"Couldn't remove the login entry: " + ec.message()};
    return Done{};
}

}  // namespace velto::platform
