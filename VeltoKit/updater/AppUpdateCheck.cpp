/*
 * Decides whether a newer release is on offer. `check` turns the configured address into a
 * manifest address, fetches and parses the manifest, compares versions, picks the file for this
 * kind of app and resolves its download address. Each step that fails ends the check with an
 * outcome carrying words to show.
 */
#include "Platform/foundation/Utf8.h"
#include "Platform/net/Url.h"
#include "VeltoKit/updater/AppUpdates.h"
#include "VeltoKit/updater/ReleaseVersion.h"
#include "VeltoKit/updater/UpdateFetching.h"

namespace velto::kit::AppUpdates {

// Gives nothing when the base won't parse or the relative part won't resolve against it.
std::optional<std::string> resolvedAddress(const std::string& base, const std::string& relative) {
    auto from = platform::Url::parse(base);
    if (!from) return std::nullopt;
    auto to = from->resolving(relative);
    if (!to) return std::nullopt;
    return to->text();
}

asio::awaitable<UpdateOutcome> check(std::string urlText, std::optional<std::string> installed, ReleaseFileKind kind,
                                     UpdateFetching& fetcher) {
    // A blank address means that update checks are switched off, which is not a failure.
    if (platform::trimWhitespace(urlText).empty()) co_return UpdateOutcome::off();
    auto address = manifestURL(urlText);
    if (!address) co_return UpdateOutcome::failed(address.error().words);
    auto bytes = co_await fetcher.manifestData(*address);
    if (!bytes) {
        // What failed is the address, not an install: its own sentence says so.
        if (const auto& failure = bytes.error().failure) co_return UpdateOutcome::failed(failure->detail.value_or(failure->words));
        co_return UpdateOutcome::failed("Couldn't check for updates right now, and Velto will try again later.");
    }
    auto manifest = parse(*bytes);
    if (!manifest) co_return UpdateOutcome::failed(manifest.error().words);
    // Equal and older releases both compare below 1, so a manifest that went back a version offers
    // nothing.
    if (ReleaseVersion::compare(manifest->version, installed) < 1)
        co_return UpdateOutcome::upToDate(std::move(installed), manifest->version);
    auto chosen = file(kind, *manifest);
    if (!chosen) co_return UpdateOutcome::failed("Version " + manifest->version + " isn't ready for this app yet.");
    // A plain name stays inside the manifest's folder.
    auto download = isPlainFileName(chosen->name) ? resolvedAddress(*address, chosen->name) : std::nullopt;
    // Reached both by a name that isn't plain and by a plain one that wouldn't resolve.
    if (!download)
        co_return UpdateOutcome::failed("The release lists a download name that isn't a plain file name, so it was not used.");
    co_return UpdateOutcome::available(
        UpdateOffer{manifest->version, notesLine(manifest->notes), *chosen, *download, *address});
}

}  // namespace velto::kit::AppUpdates
