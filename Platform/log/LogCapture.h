#pragma once
// Collects log lines while it lives, so tests can assert the exact lines written. Any thread: guarded by its mutex.

#include <string>
#include <vector>

#include "Platform/foundation/ThreadAnnotations.h"
#include "Platform/log/Logger.h"

namespace velto::platform {

class LogCapture {
public:
    struct Entry {
        LogLevel level;
        std::string subsystem;
        std::string category;
        // The formatted message, redacted as the log shows it.
        std::string message;
        bool operator==(const Entry&) const = default;
    };

    // Starts collecting lines from every thread; several captures may be alive at once.
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Entry> entries() const;
    // Just the messages, in order.
    std::vector<std::string> messages() const;
    // The messages of one category.
    std::vector<std::string> messages(std::string_view category) const;
    void clear();

    // Called by the logger for every line.
    void add(Entry entry);

private:
    mutable Mutex mutex_;
    std::vector<Entry> entries_ GUARDED_BY(mutex_);
};

}  // namespace velto::platform
