#pragma once
// Collects a child's JSON-lines output as it arrives: only complete lines are read, invalid UTF-8 is
// replaced, and a line longer than `limit` is dropped up to its newline, so memory stays bounded.
// `Line::lines(text)` reads the records of a text. Fed from one thread and read from another.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/ThreadAnnotations.h"
#include "Platform/foundation/Utf8.h"

namespace velto::platform {

template <class Line>
class LineReader {
public:
    static constexpr std::size_t limit = std::size_t(1) << 20;

    // The lines that these bytes complete.
    std::vector<Line> add(std::string_view bytes) {
        platform::MutexLock lock(mutex_);
        std::string complete;
        for (std::size_t at = 0; at < bytes.size();) {
            std::size_t newline = bytes.find('\n', at);
            if (newline == std::string_view::npos) {
                if (!skipping_) pending_.append(bytes.substr(at));
                if (pending_.size() > limit) {
                    pending_.clear();
                    skipping_ = true;
                }
                break;
            }
            auto piece = bytes.substr(at, newline - at);
            if (!skipping_ && pending_.size() + piece.size() <= limit) {
                complete += pending_;
                complete += piece;
                complete += '\n';
            }
            pending_.clear();
            skipping_ = false;
            at = newline + 1;
        }
        if (complete.empty()) return {};
        std::vector<Line> read = Line::lines(utf8WithReplacement(complete));
        all_.insert(all_.end(), read.begin(), read.end());
        return read;
    }

    std::vector<Line> lines() const {
        platform::MutexLock lock(mutex_);
        return all_;
    }

private:
    mutable platform::Mutex mutex_;
    std::string pending_ GUARDED_BY(mutex_);
    bool skipping_ GUARDED_BY(mutex_) = false;
    std::vector<Line> all_ GUARDED_BY(mutex_);
};

}  // namespace velto::platform
