/*
 * Remembers replies by key so that a later read can send the tag and reuse the body. Lookups and
 * stores both stamp an entry from one counter, and the lowest stamp marks the least recently used
 * entry.
 */
#include "VeltoKit/hub/ETags.h"

#include "Platform/foundation/Json.h"

namespace velto::kit {

ETags& ETags::shared() {
    // Never deleted, so it stays usable while other statics are destroyed at exit.
    static ETags* one = new ETags();
    return *one;
}

std::string ETags::key(const platform::Url& url, std::string_view hubKey) {
    auto tail = hubKey.size() > 8 ? hubKey.substr(hubKey.size() - 8) : hubKey;
    return std::string(tail) + "|" + url.pathAndQuery();
}

std::optional<ETags::Kept> ETags::lookUp(const std::string& key) {
    platform::MutexLock g(lock_);
    auto it = kept_.find(key);
    if (it == kept_.end()) return std::nullopt;
    it->second.at = ++uses_;
    return Kept{it->second.tag, it->second.data};
}

void ETags::keep(const platform::HttpResponse& reply, const std::string& body, const std::string& key) {
    auto tag = reply.header("ETag");
    platform::MutexLock g(lock_);
    // A reply that can't be kept also removes the older entry, whose body it has replaced.
    if (!tag || tag->empty() || body.size() > maxBody) {
        kept_.erase(key);
        return;
    }
    kept_[key] = Entry{*tag, std::make_shared<const std::string>(body), ++uses_};
    // One call adds at most one entry, so removing one restores the limit.
    if (kept_.size() > maxEntries) {
        auto oldest = kept_.begin();
        for (auto it = kept_.begin(); it != kept_.end(); ++it)
            if (it->second.at < oldest->second.at) oldest = it;
        kept_.erase(oldest);
    }
}

void ETags::forget(const std::string& key) {
    platform::MutexLock g(lock_);
    kept_.erase(key);
}

std::size_t ETags::size() const {
    platform::MutexLock g(lock_);
    return kept_.size();
}

}  // namespace velto::kit
