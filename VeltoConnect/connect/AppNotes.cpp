/*
 * Converts the first-run notes between their struct and JSON text, and writes that text to disk by
 * an atomic replace, so a reader finds the old notes or the new ones, not half a file.
 */
#include "VeltoConnect/connect/AppNotes.h"

#include "Platform/foundation/AtomicFile.h"
#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"

namespace velto::connect {

namespace json = platform::json;

// The keys must match those in `encoded`: a key renamed in one place alone would silently read
// back as its default.
AppNotes AppNotes::read(const json::Obj& o) {
    AppNotes n;
    n.welcomed = o.lenient<bool>("welcomed", false);
    n.firstRunBegan = o.lenient<bool>("firstRunBegan", false);
    n.skipped = o.lenient<std::vector<std::string>>("skipped", {});
    n.loginTaken = o.lenient<bool>("loginTaken", false);
    n.jobsWorked = o.lenient<bool>("jobsWorked", false);
    return n;
}

platform::Result<AppNotes, json::DecodeError> AppNotes::decode(std::string_view bytes) {
    return json::decode<AppNotes>(bytes);
}

// Each member is written, defaults too, so reading the text back gives equal notes.
std::string AppNotes::encoded() const {
    json::Ordered o;
    o["welcomed"] = welcomed;
    o["firstRunBegan"] = firstRunBegan;
    o["skipped"] = skipped;
    o["loginTaken"] = loginTaken;
    o["jobsWorked"] = jobsWorked;
    return json::text(o);
}

platform::Result<platform::Done> writeAppNotes(const AppNotes& notes, const std::filesystem::path& folder) {
    return platform::writeFileAtomically(folder / "app.json", notes.encoded());
}

}  // namespace velto::connect
