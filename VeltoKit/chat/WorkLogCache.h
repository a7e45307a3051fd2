#pragma once
// The work logs of an engine's messages, built once and fed only the updates that arrived since, within
// a bound. Keyed by chat and message, since a message id is unique only within its chat. Main loop only.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "VeltoKit/foundation/AcpUpdate.h"
#include "VeltoKit/worklog/WorkLog.h"

namespace velto::kit {

struct Message;

class WorkLogCache {
public:
    // (chat id, message id)
    using Key = std::pair<std::string, std::string>;

    explicit WorkLogCache(int64_t most);
    WorkLogCache(const WorkLogCache&) = delete;
    WorkLogCache& operator=(const WorkLogCache&) = delete;

    struct Answer {
        const WorkLog& log;
        int64_t generation;
    };
    // The log stays valid until the next call that changes this cache.
    Answer log(const Message& message);

    // The builder of a message's log still being fed; none for a log that no longer grows. Valid until
    // the next call that changes this cache.
    const WorkLogBuilder* builder(const std::string& chat, const std::string& id) const;

    // Ids without an entry are passed over; no counter moves.
    void forget(const std::string& chat, const std::vector<std::string>& ids);
    void forget(const std::string& chat, const std::string& id) { forget(chat, std::vector<std::string>{id}); }

    int64_t count() const { return static_cast<int64_t>(entries_.size()); }
    int64_t uses() const { return uses_; }
    int64_t generations() const { return generations_; }
    int64_t most() const { return most_; }
    bool holds(const std::string& chat, const std::string& id) const { return entries_.contains({chat, id}); }

private:
    struct Updates {
        WorkLogBuilder builder;
        AcpUpdate lastFed;
        int64_t generation;
    };
    struct Finished {
        WorkLog log;
        int64_t count;
        AcpUpdate lastFed;
        int64_t generation;
    };
    struct Activity {
        WorkLog log;
        int64_t lines;
        int64_t generation;
    };
    struct Slot {
        std::variant<Updates, Finished, Activity> entry;
        int64_t used;
    };

    Answer store(Key key, WorkLogBuilder builder, const Message& message, int64_t generation);
    static const WorkLog& logIn(const Slot& slot);
    // Trims after a build from scratch and gives the log just built.
    const WorkLog& trim(const Key& built);

    std::map<Key, Slot> entries_;
    int64_t uses_ = 0;
    int64_t generations_ = 0;
    int64_t most_;
    // The log of an entry built and trimmed in the same call.
    WorkLog outlived_;
};

}  // namespace velto::kit
