/*
 * Takes a snapshot of the agents' four files and turns two of them into values. Each read is given
 * an earlier snapshot, and the bytes of a file whose stamp still matches are copied from it
 * instead of being read again. The state bytes then become a Reading and the shares bytes a plain
 * list of names; the usage and heal bytes stay raw here.
 */
#include "VeltoConnect/connect/ConnectFileBytes.h"

#include <sys/stat.h>

#include "Platform/foundation/AtomicFile.h"
#include "Platform/foundation/Json.h"
#include "VeltoKit/foundation/VeltoPlaces.h"

namespace velto::connect {

namespace fs = std::filesystem;
using std::optional;
using std::string;

ConnectFileBytes ConnectFileBytes::read(const fs::path& folder, const ConnectFileBytes& after) {
    ConnectFileBytes out;
    const std::pair<const char*, optional<string> ConnectFileBytes::*> files[] = {
        {stateName, &ConnectFileBytes::state},
        {sharesName, &ConnectFileBytes::shares},
        {usageName, &ConnectFileBytes::usage},
        {healName, &ConnectFileBytes::healAsk},
    };
    for (const auto& [name, bytes] : files) {
        const fs::path path = folder / name;
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) continue;
        // The stamp is taken before the bytes. If the file changes in between, newer bytes sit
        // under the older stamp, so the next read sees a difference and opens the file again.
        const Stamp stamp{static_cast<uint64_t>(st.st_ino), static_cast<int64_t>(st.st_size),
                          static_cast<int64_t>(st.st_mtim.tv_sec), static_cast<int64_t>(st.st_mtim.tv_nsec)};
        out.stamps[name] = stamp;
        // Absent bytes are carried over too: a 9 MiB file, over the 8 MiB limit, isn't tried again
        // until its stamp changes.
        if (auto before = after.stamps.find(name); before != after.stamps.end() && before->second == stamp)
            out.*bytes = after.*bytes;
        else
            out.*bytes = platform::readFile(path, largestFile);
    }
    // Taken from the stamp, not the bytes, so that a file that exists but can't be read isn't
    // reported as missing.
    out.stateThere = out.stamps.contains(stateName);
    return out;
}

Reading ConnectFileBytes::reading() const {
    if (!stateThere) return Reading::noFile();
    return Reading::fromBytes(state);
}

std::vector<string> sharesOff(const optional<string>& bytes) {
    if (!bytes) return {};
    auto off = json::decodeWith<std::vector<string>>(*bytes, [](const json::Val& v) {
        std::vector<string> names;
        if (!v.isObject()) return names;
        auto list = v.object().find("off");
        if (!list || !list->isArray()) return names;
        list->array().forEach([&](const json::Val& e) {
            if (e.isString()) names.emplace_back(e.stringView());
        });
        return names;
    });
    return off ? std::move(off).value() : std::vector<string>{};
}

}  // namespace velto::connect
