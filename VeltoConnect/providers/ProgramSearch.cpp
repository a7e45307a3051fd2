/*
 * Decides where to look for a program, finds it there, and reads a version number from program
 * output. `programFolders` sets the precedence, because `locateProgram` passes the folders on in
 * the order given. The folder listing is a parameter, so a caller can supply names without reading
 * the disk.
 */
#include "VeltoConnect/providers/ProgramSearch.h"

#include <dirent.h>

#include <algorithm>
#include <set>

#include "Platform/foundation/ProgramPath.h"

namespace velto::connect {

using std::string;
using std::string_view;

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

std::vector<string> splitPath(string_view value) {
    std::vector<string> out;
    for (auto& folder : platform::searchFolders(value)) out.push_back(folder.string());
    return out;
}

// Runs of digits compare as numbers, everything else byte by byte.
int numericCompare(string_view a, string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            size_t ie = i, je = j;
            while (ie < a.size() && digit(a[ie])) ++ie;
            while (je < b.size() && digit(b[je])) ++je;
            string_view x = a.substr(i, ie - i), y = b.substr(j, je - j);
            while (x.size() > 1 && x.front() == '0') x.remove_prefix(1);
            while (y.size() > 1 && y.front() == '0') y.remove_prefix(1);
            // With leading zeros gone, the longer run is the larger number, so nothing is
            // converted and nothing can overflow: "v9" comes before "v18" because one digit is
            // fewer than two.
            if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
            if (int c = x.compare(y)) return c < 0 ? -1 : 1;
            i = ie;
            j = je;
            continue;
        }
        // The unsigned casts put bytes from 0x80 up after ASCII, whether or not plain `char` is
        // signed.
        if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
        ++i;
        ++j;
    }
    // When one text is the beginning of the other, the longer is greater: "v18.1" ranks above
    // "v18".
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

string get(const platform::Environment& env, const char* name) {
    auto it = env.find(name);
    return it == env.end() ? string() : it->second;
}

}  // namespace

bool isProgramName(string_view id) {
    if (id.empty() || !(id.front() >= 'a' && id.front() <= 'z')) return false;
    return std::all_of(id.begin(), id.end(), [](char c) { return (c >= 'a' && c <= 'z') || digit(c) || c == '-'; });
}

std::optional<std::vector<string>> listFolder(const string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return std::nullopt;
    std::vector<string> names;
    while (dirent* entry = ::readdir(dir)) {
        string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(std::move(name));
    }
    ::closedir(dir);
    return names;
}

std::vector<string> programFolders(const string& home, const platform::Environment& environment,
                                   const FolderListing& list) {
    // When set, even to an empty value, the variable replaces the whole list below: the other
    // install folders, nvm and PATH are left out.
    if (auto own = environment.find("VELTO_PROGRAM_PATH"); own != environment.end()) {
        std::vector<string> out{home + "/.local/bin"};
        for (auto& folder : splitPath(own->second)) out.push_back(std::move(folder));
        return out;
    }
    std::vector<string> all{home + "/.local/bin",        home + "/.claude/local",   home + "/.bun/bin",
                            home + "/.volta/bin",        home + "/.npm-global/bin", home + "/.asdf/shims",
                            home + "/.local/share/mise/shims", "/opt/homebrew/bin", "/usr/local/bin"};
    const string nvm = home + "/.nvm/versions/node";
    if (auto names = list(nvm)) {
        // The reversed comparison sorts downwards, so "v20.1.0" comes before "v9.9.0", which a
        // plain text sort would put the other way round. An nvm folder that can't be listed adds
        // nothing.
        std::sort(names->begin(), names->end(), [](const string& a, const string& b) { return numericCompare(a, b) > 0; });
        for (const auto& name : *names) all.push_back(nvm + "/" + name + "/bin");
    }
    for (auto& folder : splitPath(get(environment, "PATH"))) all.push_back(std::move(folder));
    std::vector<string> out;
    std::set<string> seen;
    // `insert` succeeds only the first time, so a repeated folder keeps its earliest place, and
    // with it its precedence. The set takes a copy, which leaves `folder` free to be moved.
    for (auto& folder : all)
        if (!folder.empty() && seen.insert(folder).second) out.push_back(std::move(folder));
    return out;
}

std::optional<string> locateProgram(string_view name, const std::vector<string>& folders) {
    // The name check lets no slash or dot through, so a name like "../x" is refused before it
    // meets a folder.
    if (!isProgramName(name)) return std::nullopt;
    if (auto found = platform::findProgram(name, {folders.begin(), folders.end()})) return found->string();
    return std::nullopt;
}

std::optional<string> versionNumber(string_view output) {
    size_t i = 0;
    while (i < output.size()) {
        if (!digit(output[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < output.size() && digit(output[end])) ++end;
        size_t groups = 0;
        // A dot counts only when a digit follows, so "2.1." gives "2.1".
        while (end + 1 < output.size() && output[end] == '.' && digit(output[end + 1])) {
            ++end;
            while (end < output.size() && digit(output[end])) ++end;
            ++groups;
        }
        if (groups > 0) return string(output.substr(i, end - i));
        // A run without a dotted group is skipped whole: in "tool 7 (2.1.37)" the 7 is passed over
        // and "2.1.37" is returned.
        i = end;
    }
    return std::nullopt;
}

}  // namespace velto::connect
