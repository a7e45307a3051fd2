/*
 * Answers each request for a message's log from its entry when that still fits, and otherwise
 * builds it from scratch. An entry for an open message keeps its builder and is fed new updates;
 * once the message closes, only the finished log stays. A message without updates gets its log
 * from its activity lines. Each request takes a new use number, by which trimming finds the
 * entries unused the longest. The generation changes only on a build from scratch, so an equal
 * generation means the same log, perhaps grown.
 */
#include "VeltoKit/chat/WorkLogCache.h"

#include <algorithm>

#include "VeltoKit/foundation/Message.h"

namespace velto::kit {

WorkLogCache::WorkLogCache(int64_t most) : most_(most) {}

WorkLogCache::Answer WorkLogCache::log(const Message& m) {
    ++uses_;
    const auto& u = m.updates;
    const int64_t un = static_cast<int64_t>(u.size());
    Key key{m.chatId, m.id};
    if (auto it = entries_.find(key); it != entries_.end()) {
        Slot& slot = it->second;
        if (auto* a = std::get_if<Activity>(&slot.entry)) {
            if (u.empty() && a->lines == static_cast<int64_t>(m.activity.size())) {
                slot.used = uses_;
                return {a->log, a->generation};
            }
        } else if (auto* f = std::get_if<Finished>(&slot.entry)) {
            // Reused only with the same number of updates and an equal last one; the builder is
            // gone, so one more update means a full build.
            if (f->count == un && un >= 1 && u[static_cast<std::size_t>(un - 1)] == f->lastFed) {
                slot.used = uses_;
                return {f->log, f->generation};
            }
        } else if (auto* b = std::get_if<Updates>(&slot.entry)) {
            const int64_t n = b->builder.count();
            // The update at the place last fed must be unchanged. With 3 fed and 5 present, the
            // third is compared, then the fourth and fifth are added. A shorter list or a changed
            // third leads to a full build.
            if (n >= 1 && un >= n && u[static_cast<std::size_t>(n - 1)] == b->lastFed) {
                // Fed where it lies, so the builder is never copied or moved while it grows.
                for (std::size_t i = static_cast<std::size_t>(n); i < u.size(); ++i) b->builder.add(u[i]);
                slot.used = uses_;
                // Copied out because the change to Finished below destroys the Updates that b
                // points into.
                const int64_t generation = b->generation;
                if (m.status.isOpen()) {
                    b->lastFed = u.back();
                    return {b->builder.log(), generation};
                }
                const int64_t count = b->builder.count();
                slot.entry = Finished{b->builder.log(), count, u.back(), generation};
                return {std::get<Finished>(slot.entry).log, generation};
            }
        }
    }
    // Reached with no entry, or with one that no longer fits the message.
    const int64_t g = ++generations_;
    if (!u.empty()) {
        WorkLogBuilder builder;
        for (const AcpUpdate& x : u) builder.add(x);
        store(key, std::move(builder), m, g);
        return {trim(key), g};
    }
    Slot slot{Activity{WorkLog::ofActivity(m.activity), static_cast<int64_t>(m.activity.size()), g}, uses_};
    entries_.insert_or_assign(key, std::move(slot));
    return {trim(key), g};
}

// Needs at least one update, since it keeps the last one for the next comparison.
WorkLogCache::Answer WorkLogCache::store(Key key, WorkLogBuilder builder, const Message& m, int64_t generation) {
    const AcpUpdate& last = m.updates.back();
    Slot slot{Activity{}, uses_};
    if (m.status.isOpen()) {
        slot.entry = Updates{std::move(builder), last, generation};
    } else {
        const int64_t count = builder.count();
        slot.entry = Finished{builder.log(), count, last, generation};
    }
    auto [it, inserted] = entries_.insert_or_assign(std::move(key), std::move(slot));
    (void)inserted;
    if (auto* b = std::get_if<Updates>(&it->second.entry)) return {b->builder.log(), generation};
    return {std::get<Finished>(it->second.entry).log, generation};
}

const WorkLog& WorkLogCache::logIn(const Slot& slot) {
    if (auto* b = std::get_if<Updates>(&slot.entry)) return b->builder.log();
    if (auto* f = std::get_if<Finished>(&slot.entry)) return f->log;
    return std::get<Activity>(slot.entry).log;
}

// The entry must already be stored. Cutting to three quarters spares a trim on every build: with a
// bound of 100, the 101st entry leaves 75 and drops 26.
const WorkLog& WorkLogCache::trim(const Key& built) {
    if (static_cast<int64_t>(entries_.size()) <= most_) return logIn(entries_.at(built));
    const int64_t keep = 3 * most_ / 4;
    // A bound of 0 or 1 keeps nothing, not even the entry just built: its log is the answer still.
    if (keep <= 0) {
        // Copied before the clear, which would leave the returned reference dangling.
        outlived_ = logIn(entries_.at(built));
        entries_.clear();
        return outlived_;
    }
    std::vector<std::pair<int64_t, Key>> order;
    order.reserve(entries_.size());
    for (const auto& [k, held] : entries_) order.emplace_back(held.used, k);
    // Oldest use first; use numbers differ between entries, so the key never decides.
    std::sort(order.begin(), order.end());
    const std::size_t drop = entries_.size() - static_cast<std::size_t>(keep);
    for (std::size_t i = 0; i < drop; ++i) entries_.erase(order[i].second);
    // Used last of all, so kept.
    return logIn(entries_.at(built));
}

const WorkLogBuilder* WorkLogCache::builder(const std::string& chat, const std::string& id) const {
    auto it = entries_.find(Key{chat, id});
    if (it == entries_.end()) return nullptr;
    if (const auto* b = std::get_if<Updates>(&it->second.entry)) return &b->builder;
    return nullptr;
}

void WorkLogCache::forget(const std::string& chat, const std::vector<std::string>& ids) {
    for (const auto& id : ids) entries_.erase(Key{chat, id});
}

}  // namespace velto::kit
