/*
 * Turns the holder's record into lines of text in the lock file and back. A record is made for the
 * running process, written through the open lock descriptor, and later read by another copy
 * through its own. Reading goes through the parser, which refuses text without the mark, a pid or
 * a start. Checking a record against a pid also compares start ticks, so a reused pid doesn't pass
 * for the writer.
 */
#include "VeltoConnect/app/PlaceRecord.h"

#include <unistd.h>

#include <chrono>
#include <limits>

#include "Platform/dispatch/ProcessFiles.h"
#include "Platform/foundation/Numbers.h"
#include "Platform/foundation/Text.h"

namespace velto::connect {

namespace {

constexpr std::string_view mark = "velto-connect-place 1";
constexpr std::size_t largest = 4096;

std::optional<std::int64_t> wholeNumber(std::string_view text) { return platform::readInteger(text, platform::IntegerSign::none); }

}  // namespace

PlaceRecord PlaceRecord::ofThisProcess(std::optional<std::string> app) {
    // If the start can't be read, 0 is written; the pid and start lines stay present, so the
    // record still parses.
    return PlaceRecord{::getpid(), platform::startTicksOf(::getpid()).value_or(0), std::move(app), std::nullopt};
}

std::string PlaceRecord::text() const {
    std::string out = std::string(mark) + "\npid " + std::to_string(pid) + "\nstarted " + std::to_string(started) + "\n";
    if (app) out += "app " + *app + "\n";
    if (installingUntil)
        out += "installing-until-ms " + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(*installingUntil).count()) + "\n";
    return out;
}

std::optional<PlaceRecord> PlaceRecord::parse(std::string_view text) {
    if (text.size() > largest) return std::nullopt;
    PlaceRecord out;
    bool marked = false, pid = false, started = false;
    for (std::string_view line : platform::splitAtAscii(text, "\n")) {
        if (!marked) {
            if (line != mark) return std::nullopt;
            marked = true;
            continue;
        }
        const auto space = line.find(' ');
        if (space == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, space), value = line.substr(space + 1);
        const auto number = wholeNumber(value);
        if (key == "pid") {
            // Zero and numbers beyond pid_t are refused before the cast. When the line repeats,
            // the last one decides, and a bad last one voids the record.
            pid = number && *number > 0 && *number <= std::numeric_limits<pid_t>::max();
            if (pid) out.pid = static_cast<pid_t>(*number);
        } else if (key == "started") {
            started = number.has_value();
            if (started) out.started = static_cast<std::uint64_t>(*number);
        } else if (key == "app" && !value.empty()) {
            out.app = std::string(value);
        } else if (key == "installing-until-ms" && number) {
            // Milliseconds back to seconds: 90500 gives 90.5.
            out.installingUntil = platform::Duration{static_cast<double>(*number) / 1000};
        }
    }
    if (!pid || !started) return std::nullopt;
    return out;
}

std::optional<PlaceRecord> PlaceRecord::read(int lock) {
    // One byte over the limit, so a file that is too long arrives as 4097 bytes and is refused by
    // the parser instead of being cut to fit.
    char buffer[largest + 1];
    const ssize_t n = ::pread(lock, buffer, sizeof buffer, 0);
    if (n <= 0) return std::nullopt;
    return parse(std::string_view(buffer, static_cast<std::size_t>(n)));
}

std::optional<PlaceRecord> PlaceRecord::of(int lock, pid_t pid) {
    auto record = read(lock);
    // A process whose start can't be read gives no value, which differs from any number, so the
    // record is refused.
    if (!record || record->pid != pid || platform::startTicksOf(pid) != record->started) return std::nullopt;
    return record;
}

void PlaceRecord::write(int lock) const {
    const std::string written = text();
    // Emptied first, so a shorter record leaves no tail of a longer one, such as an old install
    // line. A reader that comes between the two calls finds nothing and gets no record.
    if (::ftruncate(lock, 0) != 0) return;
    (void)!::pwrite(lock, written.data(), written.size(), 0);
}

}  // namespace velto::connect
