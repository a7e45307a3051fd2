#pragma once
// The process's conditional-read cache: entity tags and bodies of recent GET replies.
// Any thread: guarded by its mutex.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/foundation/ThreadAnnotations.h"
#include "Platform/net/HttpSession.h"

namespace velto::kit {

class ETags {
public:
    static constexpr std::size_t maxEntries = 32;
    static constexpr std::size_t maxBody = 524288;

    // The body is shared, not copied: a conditional read holds it while its request is out, and only a
    // 304 reply makes a copy of it.
    struct Kept {
        std::string tag;
        std::shared_ptr<const std::string> data;
    };

    static ETags& shared();

    // The last 8 characters of the key, "|", then the path and query: the same for every address of a hub.
    static std::string key(const platform::Url& url, std::string_view hubKey);

    std::optional<Kept> lookUp(const std::string& key);
    void keep(const platform::HttpResponse& reply, const std::string& body, const std::string& key);
    void forget(const std::string& key);
    std::size_t size() const;

private:
    struct Entry {
        std::string tag;
        std::shared_ptr<const std::string> data;
        std::uint64_t at = 0;
    };
    mutable platform::Mutex lock_;
    std::map<std::string, Entry> kept_ GUARDED_BY(lock_);
    std::uint64_t uses_ GUARDED_BY(lock_) = 0;
};

}  // namespace velto::kit
