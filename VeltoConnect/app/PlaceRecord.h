#pragma once
// What the copy that holds the place writes into the place's lock file, a line each: who it is, and while
// it puts an update in place at quit, until when. A later copy reads it to tell a copy of this app from
// anything else, whatever an update did to its bundle, and to wait for an install rather than end it. The
// file is this user's, in a private folder; a reader takes only what it knows, and an older version writes
// nothing.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/foundation/DateValue.h"

namespace velto::connect {

struct PlaceRecord {
    pid_t pid = 0;
    // When the process started, in the kernel's ticks since boot: with the pid, this names it for good.
    std::uint64_t started = 0;
    // The bundle's identifier; none when the bundle has none.
    std::optional<std::string> app;
    // While it installs: the time since boot by which it will have ended.
    std::optional<platform::Duration> installingUntil;

    bool operator==(const PlaceRecord&) const = default;

    // This process's record.
    static PlaceRecord ofThisProcess(std::optional<std::string> app);
    // The record in the open lock file `lock`; none when it holds none, or only part of one.
    static std::optional<PlaceRecord> read(int lock);
    // The same, only when process `pid` wrote it: its pid and start match.
    static std::optional<PlaceRecord> of(int lock, pid_t pid);
    // Written in place, since the lock lives on the file.
    void write(int lock) const;

    static std::optional<PlaceRecord> parse(std::string_view text);
    std::string text() const;
};

}  // namespace velto::connect
