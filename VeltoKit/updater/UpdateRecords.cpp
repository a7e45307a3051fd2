/*
 * Turns the updater's records into text and answers small questions about them: file kinds to and
 * from their raw words, a manifest to JSON, and whether a stage is at work on a version. The
 * failure makers pair a fixed sentence for the user with an optional detail.
 */
#include "VeltoKit/updater/UpdateRecords.h"

#include <nlohmann/json.hpp>

namespace velto::kit {

std::string rawValue(ReleaseFileKind kind) {
    switch (kind) {
        case ReleaseFileKind::connect: return "connect";
        case ReleaseFileKind::velto: return "velto";
        case ReleaseFileKind::diskImage: return "disk-image";
    }
    return "";
}

std::optional<ReleaseFileKind> releaseFileKind(std::string_view raw) {
    // Goes through rawValue, so both directions share one table. A kind added to the enum has to
    // join this list as well, or its word reads as none.
    for (auto k : {ReleaseFileKind::connect, ReleaseFileKind::velto, ReleaseFileKind::diskImage})
        if (rawValue(k) == raw) return k;
    return std::nullopt;
}

std::string writeManifest(const ReleaseManifest& m) {
    nlohmann::ordered_json j;
    j["schema"] = m.schema;
    j["version"] = m.version;
    if (m.notes) j["notes"] = *m.notes;
    if (m.signed_) j["signed"] = *m.signed_;
    if (m.notarized) j["notarized"] = *m.notarized;
    // Set before the loop, so that a manifest without files still writes an empty array instead of
    // leaving the key out.
    j["files"] = nlohmann::ordered_json::array();
    for (const auto& f : m.files) {
        nlohmann::ordered_json o;
        o["name"] = f.name;
        o["kind"] = f.kind;
        o["sha256"] = f.sha256;
        o["size"] = f.size;
        j["files"].push_back(std::move(o));
    }
    return j.dump();
}

bool UpdateStage::isUnderway(std::string_view version) const {
    switch (kind) {
        case Kind::downloading:
        case Kind::ready:
        case Kind::installing:
        case Kind::installed: return offerValue && offerValue->version == version;
        default: return false;
    }
}

UpdateFailure UpdateFailure::couldntInstall(std::optional<std::string> detail) {
    return {"The update couldn't be installed and nothing was changed, so try again.", std::move(detail)};
}

UpdateFailure UpdateFailure::notVerified(std::optional<std::string> detail) {
    return {"This update wasn't installed because it isn't a verified copy of this app, so download it again.",
            std::move(detail)};
}

}  // namespace velto::kit
