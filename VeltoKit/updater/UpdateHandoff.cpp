/*
 * Keeps a small JSON note, naming a release and the address of its manifest, in a single file.
 * Writing goes through an atomic replacement of the file, reading checks what it finds, and
 * pending weighs the note against the installed version and removes it once it is out of date. The
 * object holds nothing but the path, so the file is the only state its callers share.
 */
#include "VeltoKit/updater/UpdateHandoff.h"

#include <nlohmann/json.hpp>

#include "Platform/foundation/AtomicFile.h"
#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/foundation/VeltoPlaces.h"
#include "VeltoKit/updater/ReleaseVersion.h"

namespace velto::kit {

namespace json = platform::json;

std::filesystem::path UpdateHandoff::standardFile() {
    return std::filesystem::path(VeltoPlaces::here().connect) / fileName;
}

bool UpdateHandoff::write(const Note& note) const {
    json::Ordered o;
    o["version"] = note.version;
    o["manifestURL"] = note.manifestURL;
    // The platform's encoder writes slashes escaped; other readers of the file expect that form.
    auto bytes = json::escapeSlashes(json::text(o));
    return platform::writeFileAtomically(file_, bytes, {.mode = 0644, .makeFolders = true}).ok();
}

std::optional<UpdateHandoff::Note> UpdateHandoff::read() const {
    auto bytes = platform::readFile(file_, 1 << 20);
    if (!bytes) return std::nullopt;
    auto note = json::decodeWith<Note>(*bytes, [](const json::Obj& o) {
        return Note{o.required<std::string>("version"), o.required<std::string>("manifestURL")};
    });
    if (!note || !ReleaseVersion::isVersion(note->version)) return std::nullopt;
    return *note;
}

void UpdateHandoff::clear() const {
    std::error_code ec;
    // The overload with an error code doesn't throw when the removal fails, and a missing file is
    // no error.
    std::filesystem::remove(file_, ec);
}

std::optional<UpdateHandoff::Note> UpdateHandoff::pending(const std::optional<std::string>& installed) const {
    auto note = read();
    if (!note) return std::nullopt;
    // With a note for 1.3.0, an installed 1.2.0 gets the note back, while an installed 1.3.0
    // compares equal and goes on to the deletion.
    if (ReleaseVersion::compare(note->version, installed) > 0) return note;
    clear();
    return std::nullopt;
}

bool UpdateHandoff::announce(const std::string& version, const std::string& manifestURL) const {
    return write(Note{version, manifestURL});
}

}  // namespace velto::kit
