#include "VeltoConnect/connect/ConnectWrites.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "Platform/foundation/AtomicFile.h"
#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoConnect/connect/ConnectFileBytes.h"

namespace velto::connect {

namespace fs = std::filesystem;
namespace json = platform::json;
using platform::Done;
using platform::Error;
using platform::Result;
using std::optional;
using std::string;

namespace {

Error couldNot(const string& what, const fs::path& path, int err) {
    return Error{"Couldn't " + what + " " + path.filename().string() + ": " + std::strerror(err)};
}

// The bytes of a file the application changes in place: none when it doesn't exist; an error when it
// exists and can't be read, so that nothing is written over it.
Result<optional<string>> readForChange(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return optional<string>{};
        return couldNot("read", path, errno);
    }
    auto bytes = platform::readFile(path, ConnectFileBytes::largestFile);
    if (!bytes) return Error{"Couldn't read " + path.filename().string() + "."};
    return optional<string>(std::move(*bytes));
}

// The whole document, to be written back with one member changed; one nested too deep to copy is as
// unreadable as one that isn't JSON.
optional<nlohmann::json> jsonObject(const string& bytes) {
    auto parsed = json::parseForChange(bytes);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return parsed;
}

}  // namespace

Result<Done> makePrivateFolder(const fs::path& folder) {
    fs::path sofar;
    for (const fs::path& part : folder) {
        sofar /= part;
        if (::mkdir(sofar.c_str(), 0700) == 0 || errno == EEXIST) continue;
        return couldNot("make the folder", sofar, errno);
    }
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return couldNot("make the folder", folder, errno);
    if (!S_ISDIR(st.st_mode)) return couldNot("make the folder", folder, ENOTDIR);
    return Done{};
}

Result<Done> writeRecheck(std::string_view text, const fs::path& folder) {
    return platform::writeFileAtomically(folder / "recheck", text);
}

Result<Done> saveProviderChoice(std::string_view provider, std::string_view mode, const optional<string>& install,
                                const fs::path& folder) {
    const fs::path path = folder / "choices.json";
    auto current = readForChange(path);
    if (!current) return current.error();
    // A file that isn't a JSON object holds nothing to keep; any other provider's entry, whatever its
    // shape, is carried over as it is.
    nlohmann::json all = nlohmann::json::object();
    if (*current)
        if (auto parsed = jsonObject(**current)) all = std::move(*parsed);
    nlohmann::json& entry = all[string(provider)];
    if (!entry.is_object()) entry = nlohmann::json::object();
    entry["mode"] = string(mode);
    if (install) entry["install"] = *install;
    if (auto made = makePrivateFolder(folder); !made) return made;
    return platform::writeFileAtomically(path, json::text(all));
}

Result<string> sharesFile(const optional<string>& bytes, std::string_view name, bool off) {
    nlohmann::json all = nlohmann::json::object();
    if (bytes) {
        auto parsed = jsonObject(*bytes);
        if (!parsed) return Error{"shares.json isn't a JSON object, so it was left as it is."};
        all = std::move(*parsed);
    }
    auto names = sharesOff(bytes);
    std::erase(names, string(name));
    if (off) names.emplace_back(name);
    all["off"] = names;
    return all.dump(2, ' ', false, nlohmann::detail::error_handler_t::replace);
}

Result<Done> writeShares(std::string_view name, bool off, const fs::path& folder) {
    const fs::path path = folder / ConnectFileBytes::sharesName;
    auto current = readForChange(path);
    if (!current) return current.error();
    auto bytes = sharesFile(*current, name, off);
    if (!bytes) return bytes.error();
    return platform::writeFileAtomically(path, *bytes);
}

}  // namespace velto::connect
