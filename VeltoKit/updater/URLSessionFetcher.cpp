/*
 * Fetches the release manifest into memory and a release file onto the disk over one HTTP session.
 * Both coroutines work in passes: each sends one request, and a redirect's target must pass
 * redirectTarget() before the next pass uses it. The stream callbacks stop a transfer by returning
 * false, so they leave the reason in locals, which are looked at before the session's own result.
 * A download is written beside its destination and takes the final name only after the transfer
 * has ended without an error.
 */
#include "VeltoKit/updater/URLSessionFetcher.h"

#include <cstdio>
#include <fstream>

#include "Platform/foundation/AtomicFile.h"
#include "VeltoKit/updater/AppUpdates.h"

namespace velto::kit {

using platform::Done;
using platform::Result;

namespace {

constexpr platform::Duration requestLimit{20};
// A download takes as long as it needs; only a stall ends it.
constexpr platform::Duration transferLimit{7 * 24 * 3600.0};

// The idle limit is set over whatever the caller's options hold, so a stalled transfer ends after
// 20 s even though a download's own timeout is a week.
platform::HttpSession::Options fetcherOptions(platform::HttpSession::Options options) {
    options.idleLimit = requestLimit;
    return options;
}

bool isRedirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

struct Hop {
    std::optional<platform::HttpResponse> head;
    std::optional<std::string> next;  // where a redirect points, checked
};

// Where a redirect leads, held to the address rule.
Result<std::string, UpdateError> redirectTarget(const std::string& from, const platform::HttpResponse& head) {
    auto location = head.header("Location");
    if (!location) return UpdateError(UpdateFailure::couldntInstall("The update address answered " +
                                                                     std::to_string(head.status) + ", not a release."));
    // Location may be relative, so it is resolved against the address that answered, not the one
    // first asked for. The rule is then applied to the resolved address.
    auto target = AppUpdates::resolvedAddress(from, *location);
    if (!target) return UpdateError(UpdateFailure::couldntInstall("The update address redirected to an address that won't read."));
    auto checked = AppUpdates::manifestURL(*target);
    if (!checked) return UpdateError(checked.error());
    return *target;
}

}  // namespace

URLSessionFetcher::URLSessionFetcher() : URLSessionFetcher(platform::HttpSession::Options{}) {}

URLSessionFetcher::URLSessionFetcher(platform::HttpSession::Options options)
    : session_(std::make_shared<platform::HttpSession>(fetcherOptions(std::move(options)))) {}

// The address is taken by value because the coroutine keeps it across suspensions and overwrites
// it at each redirect.
asio::awaitable<Result<std::string, UpdateError>> URLSessionFetcher::manifestData(std::string url) {
    // The bound is inclusive: one first request and up to ten redirects followed make eleven
    // requests. A redirect in the eleventh answer ends the loop.
    for (int hop = 0; hop <= maxRedirects; ++hop) {
        auto parsed = platform::Url::parse(url);
        if (!parsed) co_return UpdateError::other("The address won't read.");
        platform::HttpRequest request;
        request.url = *parsed;
        request.timeout = requestLimit;
        request.setHeader("Cache-Control", "no-cache");
        std::string body;
        std::optional<platform::HttpResponse> head;
        auto result = co_await session_->stream(
            request,
            [&](const platform::HttpResponse& h) {
                // The head is kept even when its status refuses the body, since the code after the
                // stream needs it to tell a redirect or an error status from a failed connection.
                head = h;
                return h.status == 200;
            },
            [&](std::string_view chunk) {
                // One byte past the largest manifest is enough to refuse it as too large.
                body.append(chunk.substr(0, AppUpdates::largestManifest + 1 - body.size()));
                return body.size() <= AppUpdates::largestManifest;
            });
        if (head && isRedirect(head->status)) {
            auto next = redirectTarget(url, *head);
            if (!next) co_return next.error();
            url = *next;
            continue;
        }
        if (head && head->status != 200)
            co_return UpdateError(UpdateFailure::couldntInstall("The update address answered " + std::to_string(head->status) +
                                                                ", not a release."));
        // An oversized body is returned as a success, cut one byte past the limit, for the caller
        // to refuse by its size. This comes before the result check because the stream was stopped
        // on purpose and may report a failure.
        if (head && body.size() > AppUpdates::largestManifest) co_return body;
        if (!result) co_return UpdateError::other(result.error().detail);
        co_return body;
    }
    co_return UpdateError(UpdateFailure::couldntInstall("The update address redirected too many times."));
}

asio::awaitable<Result<Done, UpdateError>> URLSessionFetcher::download(std::string url, std::filesystem::path to,
                                                                       std::optional<int64_t> listedSize,
                                                                       Progress progress) {
    // The partial file lies in the destination's own folder, so putting it in place doesn't have
    // to cross file systems.
    auto partial = to;
    partial += ".download";
    for (int hop = 0; hop <= maxRedirects; ++hop) {
        auto parsed = platform::Url::parse(url);
        if (!parsed) co_return UpdateError::other("The address won't read.");
        platform::HttpRequest request;
        request.url = *parsed;
        request.timeout = transferLimit;
        std::optional<platform::HttpResponse> head;
        std::ofstream out;
        int64_t written = 0;
        int64_t expected = 0;
        bool tooLong = false, writeFailed = false;
        auto result = co_await session_->stream(
            request,
            [&](const platform::HttpResponse& h) {
                head = h;
                if (h.status != 200) return false;
                // The file is opened only for a 200, so a redirect or an error status leaves the
                // disk untouched. Truncating drops what an earlier attempt left.
                out.open(partial, std::ios::binary | std::ios::trunc);
                if (!out) {
                    writeFailed = true;
                    return false;
                }
                if (auto length = h.header("Content-Length")) expected = std::atoll(length->c_str());
                // atoll gives 0 for a length it can't read, and the listed size then stands in.
                // With neither known, progress stays silent until the final 1.0.
                if (expected <= 0 && listedSize) expected = *listedSize;
                return true;
            },
            [&](std::string_view chunk) {
                // Checked before the write, so the partial file never grows past the listed size:
                // with 1000 listed and 900 written, a chunk of 200 stops the transfer at 900.
                // Without a listed size there is no ceiling.
                if (listedSize && written + int64_t(chunk.size()) > *listedSize) {
                    tooLong = true;
                    return false;
                }
                out.write(chunk.data(), std::streamsize(chunk.size()));
                if (!out) {
                    writeFailed = true;
                    return false;
                }
                written += int64_t(chunk.size());
                if (progress && expected > 0) progress(double(written) / double(expected));
                return true;
            });
        out.close();
        if (head && isRedirect(head->status)) {
            auto next = redirectTarget(url, *head);
            if (!next) co_return next.error();
            url = *next;
            continue;
        }
        // The error code is ignored on purpose: the file may not exist when opening it failed, and
        // the failure being reported matters more.
        auto discard = [&] {
            std::error_code ec;
            std::filesystem::remove(partial, ec);
        };
        if (head && head->status != 200) {
            co_return UpdateError(UpdateFailure::couldntInstall("The download address answered " +
                                                                std::to_string(head->status) + ". Nothing was changed."));
        }
        // The callbacks' own reasons come before the session's result, which may be a failure
        // merely because a callback stopped the stream and would hide the real cause.
        if (tooLong) {
            discard();
            co_return UpdateError(UpdateFailure::notVerified("The download is larger than the " + std::to_string(*listedSize) +
                                                             " bytes the release lists, so it was not used."));
        }
        if (writeFailed) {
            discard();
            co_return UpdateError::other("The download couldn't be written to disk.");
        }
        if (!result) {
            discard();
            co_return UpdateError::other(result.error().detail);
        }
        if (auto placed = platform::replaceFileDurably(partial, to); !placed) {
            discard();
            co_return UpdateError::other(placed.error().message);
        }
        if (progress) progress(1.0);
        co_return Done{};
    }
    co_return UpdateError(UpdateFailure::couldntInstall("The download address redirected too many times."));
}

}  // namespace velto::kit
