#pragma once
// The updater's network: the bytes of a manifest, and an update's file downloaded to a place on disk
// with progress. `URLSessionFetcher` is the one implementation; tests give the updater another.

#include <asio/awaitable.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "Platform/foundation/Result.h"
#include "VeltoKit/updater/UpdateRecords.h"

namespace velto::kit {

class UpdateFetching {
public:
    // A fraction from 0 to 1; any thread.
    using Progress = std::function<void(double)>;

    virtual ~UpdateFetching() = default;
    // A body that isn't 200 fails with the updater's own failure; the network's failures are other errors.
    virtual asio::awaitable<platform::Result<std::string, UpdateError>> manifestData(std::string url) = 0;
    // The file lies at `to` when it answers; an answer that isn't 200 leaves `to` as it was. A body
    // longer than `listedSize` is cut off and refused.
    virtual asio::awaitable<platform::Result<platform::Done, UpdateError>> download(std::string url,
                                                                                    std::filesystem::path to,
                                                                                    std::optional<int64_t> listedSize,
                                                                                    Progress progress) = 0;
};

namespace AppUpdates {
// One whole check, from the address to an outcome; never fails.
asio::awaitable<UpdateOutcome> check(std::string urlText, std::optional<std::string> installed, ReleaseFileKind kind,
                                     UpdateFetching& fetcher);
// A file name resolved against the address of its manifest; none when it doesn't make an address.
std::optional<std::string> resolvedAddress(const std::string& base, const std::string& relative);
}  // namespace AppUpdates

}  // namespace velto::kit
