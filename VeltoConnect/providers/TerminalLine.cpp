/*
 * Builds the shell text that puts a program's folder on PATH, appends it to the login profile, and
 * reads back which file the login shell finds. `addPathLine` checks the name and the folder first,
 * because the text builders insert both unescaped. It then reads the old profile whole and writes
 * old text and new block together. `whereCommand` and `whereAnswer` belong together: the marker
 * that one prints is what the other searches for in the output.
 */
#include "VeltoConnect/providers/TerminalLine.h"

#include <sys/stat.h>

#include <cerrno>

#include <climits>
#include <cstdlib>
#include <filesystem>

#include "Platform/foundation/AtomicFile.h"
#include "VeltoConnect/providers/ProgramSearch.h"

namespace velto::connect {

namespace fs = std::filesystem;
using std::string;
using std::string_view;

string profileFile(string_view shell, string_view home) {
    return string(home) + (shell.ends_with("bash") ? "/.bash_profile" : "/.zprofile");
}

string pathExportLine(string_view folder, string_view home) {
    string shown;
    // The slash at the end keeps siblings out: with the home /home/u, the folder /home/u/bin
    // becomes $HOME/bin, while /home/u2/bin stays as written.
    const string under = string(home) + "/";
    if (folder == home)
        shown = "$HOME";
    else if (folder.starts_with(under))
        shown = "$HOME/" + string(folder.substr(under.size()));
    else
        shown = string(folder);
    return "export PATH=\"" + shown + ":$PATH\"";
}

string pathLineBlock(string_view name, string_view folder, string_view home) {
    return "\n# Added by Velto Connect: lets Terminal find " + string(name) + "\n" + pathExportLine(folder, home) + "\n";
}

bool quotableFolder(string_view folder) {
    // Inside double quotes the shell still acts on these; a line break would end the line.
    return !folder.empty() && folder.find_first_of("\"\\`$\n\r") == string_view::npos;
}

platform::Result<bool> addPathLine(string_view name, string_view folder, string_view shell, string_view home) {
    if (!isProgramName(name)) return platform::Error{"That program name can't go into Terminal's settings."};
    if (!quotableFolder(folder)) return platform::Error{"That folder can't go into Terminal's settings."};
    fs::path path = profileFile(shell, home);
    std::error_code ec;
    // A profile kept elsewhere through a link is changed where it lives, and the link stays.
    if (fs::is_symlink(path, ec)) {
        path = fs::weakly_canonical(path, ec);
        if (ec) return platform::Error{"Couldn't follow " + profileFile(shell, home) + "."};
    }
    struct stat info {};
    string old;
    // Serves a profile that doesn't exist yet; an existing one keeps its own permission bits, with
    // the file type masked off.
    unsigned mode = 0644;
    if (::stat(path.c_str(), &info) == 0) {
        auto bytes = platform::readFile(path);
        if (!bytes) return platform::Error{"Couldn't read " + path.string() + "."};
        old = std::move(*bytes);
        mode = info.st_mode & 07777;
    } else if (errno != ENOENT) {
        return platform::Error{"Couldn't read " + path.string() + "."};
    }
    // Searches for the export line alone, not the whole block, so a line added for another program
    // in the same folder counts too.
    if (old.find(pathExportLine(folder, home)) != string::npos) return false;
    auto written = platform::writeFileAtomically(path, old + pathLineBlock(name, folder, home), {.mode = mode});
    if (!written) return written.error();
    return true;
}

string whereCommand(string_view name) {
    return "printf '%s' \"" + string(whereMarker) + "$(command -v " + string(name) + ")" + string(whereMarker) + "\"";
}

std::optional<string> whereAnswer(string_view output) {
    size_t first = output.find(whereMarker);
    if (first == string_view::npos) return std::nullopt;
    size_t start = first + whereMarker.size();
    size_t second = output.find(whereMarker, start);
    if (second == string_view::npos) return std::nullopt;
    string_view piece = output.substr(start, second - start);
    // A missing program leaves nothing between the markers, and for an alias or a builtin `command
    // -v` prints something other than a path.
    if (!piece.starts_with('/')) return std::nullopt;
    return string(piece);
}

bool sameProgram(const string& a, const string& b) {
    auto resolved = [](const string& p) {
        char buffer[PATH_MAX];
        // A path that can't be resolved, such as one of a missing file, is compared as written.
        return ::realpath(p.c_str(), buffer) ? string(buffer) : p;
    };
    return resolved(a) == resolved(b);
}

}  // namespace velto::connect
