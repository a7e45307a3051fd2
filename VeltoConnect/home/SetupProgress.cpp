/*
 * Turns the record of a run into JSON text and back, and writes it to disk. Reading takes the
 * members one by one, with the stage going through the `Decode` specialisation; writing encodes
 * the record and replaces the file in one step. Both directions take a stage's spelling from
 * `stageWord`, so they can't drift apart.
 */
#include "VeltoConnect/home/SetupProgress.h"

#include "Platform/foundation/AtomicFile.h"
#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoConnect/connect/ConnectWrites.h"

namespace velto::platform::json {

connect::SetupProgress::Stage Decode<connect::SetupProgress::Stage>::read(const Val& v) {
    using Stage = connect::SetupProgress::Stage;
    std::string_view s = v.stringView();
    // A new stage belongs in this list as well as in `stageWord`; left out here, its own word
    // would be refused. The match is exact: "done" reads, "Done" fails.
    for (Stage stage : {Stage::starting, Stage::installing, Stage::done, Stage::failed})
        if (s == connect::stageWord(stage)) return stage;
    v.fail(DecodeError::Kind::corrupted, "Unknown set-up stage: " + std::string(s));
}

}  // namespace velto::platform::json

namespace velto::connect {

namespace json = platform::json;
using std::string;

std::string_view stageWord(SetupProgress::Stage stage) {
    switch (stage) {
    case SetupProgress::Stage::starting: return "starting";
    case SetupProgress::Stage::installing: return "installing";
    case SetupProgress::Stage::done: return "done";
    case SetupProgress::Stage::failed: return "failed";
    }
    // Reached only by a value outside the enum, since each named stage returns above.
    return "failed";
}

SetupProgress SetupProgress::read(const json::Obj& o) {
    SetupProgress p;
    p.stage = o.required<Stage>("stage");
    p.choice = o.required<string>("choice");
    p.text = o.optional<string>("text");
    p.error = o.optional<string>("error");
    p.at = o.required<string>("at");
    p.pid = o.required<int32_t>("pid");
    return p;
}

platform::Result<SetupProgress, json::DecodeError> SetupProgress::decode(std::string_view bytes) {
    return json::decode<SetupProgress>(bytes);
}

string SetupProgress::encoded() const {
    json::Ordered o;
    o["stage"] = stageWord(stage);
    o["choice"] = choice;
    o["text"] = text ? json::Ordered(*text) : json::Ordered(nullptr);
    o["error"] = error ? json::Ordered(*error) : json::Ordered(nullptr);
    o["at"] = at;
    o["pid"] = pid;
    return json::text(o);
}

platform::Result<platform::Done> writeSetupProgress(const SetupProgress& progress, const std::filesystem::path& folder) {
    // The folder must exist before the file can be written in it; if that fails, its error is
    // returned and nothing is written.
    if (auto made = makePrivateFolder(folder); !made) return made;
    return platform::writeFileAtomically(folder / "setup.json", progress.encoded());
}

}  // namespace velto::connect
