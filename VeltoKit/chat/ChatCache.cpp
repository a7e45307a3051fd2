#include "VeltoKit/chat/ChatCache.h"

#include <system_error>

#include <asio.hpp>

#include "Platform/dispatch/BackgroundPool.h"
#include "Platform/dispatch/LoopReturn.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/foundation/AtomicFile.h"
#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/log/Logger.h"
#include "VeltoKit/foundation/HubTimeText.h"
#include "VeltoKit/problems/PlainWords.h"

namespace velto::kit {

using platform::json::DecodeError;
using platform::json::Obj;
using platform::json::Ordered;

namespace {

const platform::Logger& cacheLog() {
    static const platform::Logger log("VeltoKit", "ChatCache");
    return log;
}

// The version this build writes and reads.
constexpr std::int64_t fileVersion = 1;

}  // namespace

struct ChatCache::Owner {
    Owner(std::filesystem::path file, platform::BackgroundPool& pool)
        : file(std::move(file)), loop(pool.loop()), strand(asio::make_strand(pool.pool().get_executor())) {}

    const std::filesystem::path file;
    platform::MainLoop& loop;
    // One call at a time, in the order made.
    asio::strand<asio::thread_pool::executor_type> strand;

    // Runs `job` on the strand; its answer comes back on the main loop while the loop lives.
    //
    // g++ 12 destroys a braced or lambda temporary twice when its full-expression holds a co_await, so
    // nothing of that kind is made in such a statement here: each is named in a statement of its own.
    template <class R, class F>
    static asio::awaitable<R> run(std::shared_ptr<Owner> self, F job) {
        auto start = [&self, &job](auto handler) {
            auto back = std::make_shared<platform::LoopReturn<R>>(self->loop.executor(), std::move(handler));
            asio::post(self->strand, [self, job = std::move(job), back]() mutable { (*back)(job(*self)); });
        };
        auto answer = asio::async_initiate<decltype(asio::use_awaitable), void(R)>(std::move(start), asio::use_awaitable);
        co_return co_await std::move(answer);
    }

    std::optional<Contents> load() const {
        auto bytes = platform::readFile(file);
        if (!bytes) return std::nullopt;
        auto read = decode(*bytes);
        if (!read) {
            cacheLog().error("The kept chats couldn't be read, so the app starts without them: %{public}s",
                             failureDescription(HubFailure(read.error())));
            return std::nullopt;
        }
        return std::move(read).value();
    }

    bool save(const Contents& contents) const {
        std::string bytes;
        try {
            bytes = encode(contents);
        } catch (const std::exception& e) {
            cacheLog().error("Couldn't keep the chats on this device: %{public}s", e.what());
            return false;
        }
        // Private: the file holds the person's chats. No mark keeps it out of backups here.
        auto written = platform::writeFileAtomically(file, bytes, {.mode = 0600, .makeFolders = true});
        if (!written) {
            cacheLog().error("Couldn't keep the chats on this device: %{public}s", written.error().message);
            return false;
        }
        return true;
    }
};

ChatCache::ChatCache(std::filesystem::path folder, platform::BackgroundPool& pool)
    : owner_(std::make_shared<Owner>(std::move(folder) / fileName, pool)) {}

const std::filesystem::path& ChatCache::file() const { return owner_->file; }

platform::Awaitable<std::optional<ChatCache::Contents>> ChatCache::load() {
    auto job = [](const Owner& o) { return o.load(); };
    auto reading = Owner::run<std::optional<Contents>>(owner_, std::move(job));
    co_return co_await std::move(reading);
}

platform::Awaitable<void> ChatCache::save(Contents contents) {
    // On the heap before the first suspension: the pool thread and this frame only share a pointer.
    auto held = std::make_shared<const Contents>(std::move(contents));
    auto job = [held](const Owner& o) { return o.save(*held); };
    auto writing = Owner::run<bool>(owner_, std::move(job));
    co_await std::move(writing);
}

platform::Awaitable<void> ChatCache::remove() {
    auto job = [](const Owner& o) {
        std::error_code ec;
        return std::filesystem::remove(o.file, ec);
    };
    auto removing = Owner::run<bool>(owner_, std::move(job));
    co_await std::move(removing);
}

std::string ChatCache::encode(const Contents& c) {
    Ordered out = Ordered::object();
    out["version"] = fileVersion;
    Ordered bots = Ordered::array();
    for (const auto& b : c.bots) bots.push_back(b.toJson());
    out["bots"] = std::move(bots);
    out["botsKnown"] = c.botsKnown;
    if (c.newChatBot) out["newChatBot"] = c.newChatBot->rawValue();
    Ordered chats = Ordered::array();
    for (const auto& chat : c.chats) chats.push_back(chat.toJson());
    out["chats"] = std::move(chats);
    Ordered threads = Ordered::array();
    for (const auto& t : c.threads) threads.push_back(t.toJson());
    out["threads"] = std::move(threads);
    if (c.savedAt) out["savedAt"] = hubTimeText(*c.savedAt);
    return platform::json::text(out);
}

platform::Result<std::optional<ChatCache::Contents>, DecodeError> ChatCache::decode(const std::string& bytes) {
    return platform::json::decodeWith<std::optional<Contents>>(
        platform::json::PaddedBytes(bytes), [](const platform::json::Val& v) -> std::optional<Contents> {
            const Obj o = v.object();
            // The version first: a later one may shape the rest differently, and is no error.
            if (o.required<std::int64_t>("version") != fileVersion) return std::nullopt;
            Contents c;
            c.bots = o.required<std::vector<Bot>>("bots");
            c.botsKnown = o.required<bool>("botsKnown");
            c.newChatBot = o.optional<BotID>("newChatBot");
            c.chats = o.required<std::vector<Chat>>("chats");
            c.threads = o.required<std::vector<ChatThread>>("threads");
            c.savedAt = o.optional<platform::Date>("savedAt");
            return c;
        });
}

}  // namespace velto::kit
