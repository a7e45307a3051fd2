#pragma once
// The updater's records: the release manifest and its files, an offer of an update, where an offered
// update stands, the outcome of a check, what the updater is doing, and a failure with its sentence.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace velto::kit {

enum class ReleaseFileKind { connect, velto, diskImage };

std::string rawValue(ReleaseFileKind kind);
// Exactly the three raw values, case and all.
std::optional<ReleaseFileKind> releaseFileKind(std::string_view raw);

struct ReleaseFile {
    std::string name;
    // Compared with the kinds' raw values; any other text is kept and never chosen.
    std::string kind;
    std::string sha256;
    int64_t size = 0;
    bool operator==(const ReleaseFile&) const = default;
};

struct ReleaseManifest {
    int64_t schema = 1;
    std::string version;
    std::optional<std::string> notes;
    // Publisher's statements; carried, never acted on.
    std::optional<bool> signed_;
    std::optional<bool> notarized;
    std::vector<ReleaseFile> files;
    bool operator==(const ReleaseManifest&) const = default;
};

// The manifest written in key order, absent optional fields left out.
std::string writeManifest(const ReleaseManifest& manifest);

struct UpdateOffer {
    std::string version;
    std::string notes;
    ReleaseFile file;
    std::string downloadURL;
    std::string manifestURL;
    bool operator==(const UpdateOffer&) const = default;
};

struct UpdateStage {
    enum class Kind { none, found, downloading, ready, installing, installed };
    Kind kind = Kind::none;
    std::optional<UpdateOffer> offerValue;

    static UpdateStage none() { return {}; }
    static UpdateStage found(UpdateOffer o) { return {Kind::found, std::move(o)}; }
    static UpdateStage downloading(UpdateOffer o) { return {Kind::downloading, std::move(o)}; }
    static UpdateStage ready(UpdateOffer o) { return {Kind::ready, std::move(o)}; }
    static UpdateStage installing(UpdateOffer o) { return {Kind::installing, std::move(o)}; }
    static UpdateStage installed(UpdateOffer o) { return {Kind::installed, std::move(o)}; }

    const std::optional<UpdateOffer>& offer() const { return offerValue; }
    // Downloading, ready, installing or installed, for exactly this version.
    bool isUnderway(std::string_view version) const;
    bool operator==(const UpdateStage&) const = default;
};

struct UpdateOutcome {
    enum class Kind { upToDate, available, failed, off };
    Kind kind = Kind::off;
    std::optional<std::string> installed;  // upToDate
    std::string text;                      // upToDate: the latest version; failed: the sentence
    std::optional<UpdateOffer> offer;      // available

    static UpdateOutcome upToDate(std::optional<std::string> installed, std::string latest) {
        return {Kind::upToDate, std::move(installed), std::move(latest), std::nullopt};
    }
    static UpdateOutcome available(UpdateOffer o) { return {Kind::available, std::nullopt, {}, std::move(o)}; }
    static UpdateOutcome failed(std::string words) { return {Kind::failed, std::nullopt, std::move(words), std::nullopt}; }
    static UpdateOutcome off() { return {}; }
    bool operator==(const UpdateOutcome&) const = default;
};

// What the updater is doing; `line` is the progress line while installing.
struct UpdaterPhase {
    enum class Kind { idle, checking, installing };
    Kind kind = Kind::idle;
    std::string line;
    static UpdaterPhase idle() { return {}; }
    static UpdaterPhase checking() { return {Kind::checking, {}}; }
    static UpdaterPhase installing(std::string line) { return {Kind::installing, std::move(line)}; }
    bool operator==(const UpdaterPhase&) const = default;
};

struct UpdateFailure {
    std::string words;
    std::optional<std::string> detail;

    static UpdateFailure couldntInstall(std::optional<std::string> detail);
    static UpdateFailure notVerified(std::optional<std::string> detail);
    bool operator==(const UpdateFailure&) const = default;
};

// A failed step: the updater's own failure, or another error (the network, the file system) with its
// description.
struct UpdateError {
    std::optional<UpdateFailure> failure;
    std::string description;

    UpdateError(UpdateFailure f) : failure(f), description(f.words) {}
    static UpdateError other(std::string description) {
        UpdateError e(UpdateFailure{});
        e.failure.reset();
        e.description = std::move(description);
        return e;
    }
};

}  // namespace velto::kit
