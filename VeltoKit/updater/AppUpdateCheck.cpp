#include <curl/curl.h>

#include <memory>

#include "VeltoKit/updater/AppUpdates.h"
#include "VeltoKit/updater/ReleaseVersion.h"
#include "VeltoKit/updater/UpdateFetching.h"

namespace velto::kit::AppUpdates {

std::optional<std::string> resolvedAddress(const std::string& base, const std::string& relative) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
    if (!url || curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) return std::nullopt;
    if (curl_url_set(url.get(), CURLUPART_URL, relative.c_str(), 0) != CURLUE_OK) return std::nullopt;
    char* text = nullptr;
    if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK) return std::nullopt;
    std::string out(text);
    curl_free(text);
    return out;
}

asio::awaitable<UpdateOutcome> check(std::string urlText, std::optional<std::string> installed, ReleaseFileKind kind,
                                     UpdateFetching& fetcher) {
    if (trimmed(urlText).empty()) co_return UpdateOutcome::off();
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
    if (ReleaseVersion::compare(manifest->version, installed) < 1)
        co_return UpdateOutcome::upToDate(std::move(installed), manifest->version);
    auto chosen = file(kind, *manifest);
    if (!chosen) co_return UpdateOutcome::failed("Version " + manifest->version + " isn't ready for this app yet.");
    // A plain name stays inside the manifest's folder.
    auto download = isPlainFileName(chosen->name) ? resolvedAddress(*address, chosen->name) : std::nullopt;
    if (!download)
        co_return UpdateOutcome::failed("The release lists a download name that isn't a plain file name, so it was not used.");
    co_return UpdateOutcome::available(
        UpdateOffer{manifest->version, notesLine(manifest->notes), *chosen, *download, *address});
}

}  // namespace velto::kit::AppUpdates
