/*
 * Handles what surrounds a run of the bundled set-up tool, without starting it: the host passes in
 * the output, the exit status, the time and the pid. Output text becomes Line values, and the last
 * of them with a done value, weighed with the exit status, becomes one sentence for the user. The
 * state file and the log are created owner only, in folders made on demand. Release files in the
 * carried and the installed folder are compared to tell whether an update is due.
 */
#include "VeltoKit/setup/BundledSetup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "Platform/foundation/AtomicFile.h"
#include "Platform/foundation/Date.h"
#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/setup/FirstRunSetup.h"
#include "VeltoKit/updater/ReleaseVersion.h"

namespace velto::kit::setup {

namespace fs = std::filesystem;
using platform::json::Obj;

namespace {

// Every missing folder down to `folder`, owner only; failures are left to the file operation after.
void makePrivateFolders(const fs::path& folder) {
    // Ends the recursion for a relative path: "a/b" goes to "a" and then to an empty parent. An
    // absolute path ends at the first folder that exists.
    if (folder.empty()) return;
    std::error_code error;
    if (fs::exists(folder, error)) return;
    // Parents come first because mkdir makes a single level. The mode applies to folders made
    // here; existing ones keep theirs.
    makePrivateFolders(folder.parent_path());
    ::mkdir(folder.c_str(), 0700);
}

// Anything but helper gives the app folder, none included, so callers rule out none first, as
// behind does.
fs::path installedFolder(const VeltoPlaces& places, BundledSetup::Installed installed) {
    return installed == BundledSetup::Installed::helper ? fs::path(places.helper()) : fs::path(places.app());
}

}  // namespace

BundledSetup::Line BundledSetup::Line::read(const Obj& o) {
    return Line{o.optional<std::string>("say"), o.optional<bool>("done"), o.optional<std::string>("text")};
}

std::vector<BundledSetup::Line> BundledSetup::Line::lines(std::string_view text) {
    std::vector<Line> out;
    // A piece that doesn't decode is dropped, so stray output between the JSON lines doesn't stop
    // the reading. The order is kept, which ending relies on.
    for (auto piece : platform::splitAtLineBreaks(text))
        if (auto line = platform::json::decode<Line>(piece)) out.push_back(std::move(line).value());
    return out;
}

std::optional<fs::path> BundledSetup::launcher(const std::optional<fs::path>& resources) {
    if (!resources) return std::nullopt;
    auto tool = *resources / "Velto" / "velto-setup";
    struct stat info {};
    // The regular file test is needed beside X_OK, because a folder that can be entered passes
    // X_OK too. stat follows links, so a link to an executable file is accepted.
    if (::stat(tool.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || ::access(tool.c_str(), X_OK) != 0)
        return std::nullopt;
    return tool;
}

fs::path BundledSetup::stateFile(const VeltoPlaces& places) { return fs::path(places.connect) / "setup.json"; }
fs::path BundledSetup::logFile(const VeltoPlaces& places) { return fs::path(places.connect) / "setup.log"; }
fs::path BundledSetup::updateLogFile(const VeltoPlaces& places) { return fs::path(places.connect) / "update.log"; }

BundledSetup::Installed BundledSetup::installed(const VeltoPlaces& places,
                                                const std::function<bool(const std::string&)>& exists) {
    // The unfinished mark outweighs hub.mjs: a hub whose set-up broke off counts as helper or
    // none, depending on the helper's own file.
    bool unfinished = exists(places.hubSetupUnfinished());
    // Joined as plain strings, so app() has to end in a slash; the same goes for helper() below.
    bool hubFile = exists(places.app() + "hub.mjs");
    if (hubFile && !unfinished) return Installed::hub;
    return exists(places.helper() + "chat-helper.mjs") ? Installed::helper : Installed::none;
}

BundledSetup::Ending BundledSetup::ending(int32_t status, bool timedOut, int32_t couldNotStartStatus,
                                          const std::vector<Line>& lines) {
    // A timeout decides before any line is looked at, even one that reports success.
    if (timedOut) return {false, std::string(tookTooLong)};
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        // Tests whether done is present, not whether it is true. Lines with progress only are
        // passed over, and the last line with a verdict decides.
        if (!it->done) continue;
        // Success needs both the tool's word and status 0. With done true and status 1 the search
        // stops and the answer is stoppedQuietly.
        if (status == 0 && *it->done) {
            auto text = it->text ? std::string(platform::trimWhitespace(*it->text)) : std::string();
            return {true, text.empty() ? std::string(ready) : text};
        }
        // A reported failure is used whatever the status, 0 included, as long as its text yields a
        // short sentence.
        if (!*it->done && it->text)
            if (auto sentence = SetupProgress::shortSentence(*it->text)) return {false, *sentence};
        break;
    }
    // Only a run without a single decoded line counts as never started; the same status after some
    // output means it stopped midway.
    if (status == couldNotStartStatus && lines.empty()) return {false, std::string(couldNotStart)};
    return {false, std::string(stoppedQuietly)};
}

std::string BundledSetup::record(SetupProgress::Stage stage, std::optional<std::string_view> text,
                                 std::optional<std::string_view> error, platform::Date at, int32_t pid) {
    nlohmann::json out = nlohmann::json::object();  // sorted keys
    out["at"] = platform::iso8601::writeMillis(at);
    out["choice"] = "start";
    // The error is written for the failed stage only, with a fallback sentence when none was
    // given. An error passed with another stage is dropped, yet the key stays, as null.
    if (stage == SetupProgress::Stage::failed)
        out["error"] = std::string(error.value_or(FirstRunSetup::failedFallback));
    else
        out["error"] = nullptr;
    out["pid"] = pid;
    out["stage"] = std::string(SetupProgress::word(stage));
    out["text"] = text ? nlohmann::json(std::string(*text)) : nlohmann::json(nullptr);
    // Invalid UTF-8 in a text is written as U+FFFD, so the bytes are never empty.
    return platform::json::escapeSlashes(platform::json::text(out));
}

platform::Result<platform::Done> BundledSetup::write(std::string_view bytes, const fs::path& file) {
    if (bytes.empty()) return platform::Error{"Nothing to save in " + file.filename().string() + "; the old file was kept."};
    makePrivateFolders(file.parent_path());
    return platform::writeFileAtomically(file, bytes, platform::WriteOptions{0600, true});
}

std::optional<std::ofstream> BundledSetup::openLog(const fs::path& file, std::string_view command,
                                                   platform::Date now) {
    makePrivateFolders(file.parent_path());
    std::error_code error;
    if (!fs::exists(file, error)) {
        // Created by hand because ofstream would take its mode from the umask. O_EXCL makes this
        // fail if something has appeared at the path since the check.
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return std::nullopt;
        ::close(fd);
    }
    std::ofstream log(file, std::ios::binary | std::ios::app);
    if (!log) return std::nullopt;
    log << "--- " << platform::iso8601::writeSeconds(now) << " velto-setup " << command << '\n';
    // Flushed at once so that a failed write, as on a full disk, shows in the check below and not
    // in the middle of the run.
    log.flush();
    if (!log) return std::nullopt;
    return log;
}

std::optional<std::string> BundledSetup::releaseVersion(const fs::path& folder) {
    auto bytes = platform::readFile(folder / "release.json", 1 << 20);
    if (!bytes) return std::nullopt;
    auto version = platform::json::decodeWith<std::optional<std::string>>(*bytes, [](const platform::json::Val& v) {
        if (!v.isObject()) return std::optional<std::string>();
        auto text = v.object().find("version");
        if (!text || !text->isString()) return std::optional<std::string>();
        return std::optional<std::string>(text->stringView());
    });
    // A failed decode, a missing or non-text version and a malformed one all end as none, so
    // callers see one kind of unknown.
    if (!version || !version.value() || !ReleaseVersion::isVersion(*version.value())) return std::nullopt;
    return version.value();
}

bool BundledSetup::behind(const fs::path& carried, const VeltoPlaces& places, Installed installed) {
    if (installed == Installed::none) return false;
    auto carriedVersion = releaseVersion(carried);
    // Without a readable carried version there is nothing to offer, so the answer is no.
    if (!carriedVersion) return false;
    auto installedVersion = releaseVersion(installedFolder(places, installed));
    // A view into installedVersion, which must outlive the comparison. An unreadable installed
    // version is passed on as none, and compare settles that case.
    std::optional<std::string_view> here;
    if (installedVersion) here = *installedVersion;
    return ReleaseVersion::compare(*carriedVersion, here) > 0;
}

}  // namespace velto::kit::setup
