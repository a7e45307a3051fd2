/*
 * Turns an os_log style format and its typed values into one line, then hands it to the live
 * captures and, above debug level, to standard error. Each call first runs formatLogMessage, which
 * parses a conversion into a Directive and then redacts or formats its value, and passes the
 * finished message through escapedControls. Captures enter themselves in the shared Sinks list for
 * as long as they live. That list's lock is held while a line goes out, and a capture's own mutex
 * is taken inside it, in that order.
 */
#include "Platform/log/Logger.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include <unicode/utf8.h>

#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"
#include "Platform/foundation/ThreadAnnotations.h"
#include "Platform/log/LogCapture.h"

namespace velto::platform {

namespace {

constexpr std::string_view redacted = "<private>";

// One parsed conversion. The parts stay text because they are pasted back into a printf pattern; a
// '*' has already been replaced by its number.
struct Directive {
    bool isPublic = false;
    bool isPrivate = false;
    bool asBool = false;
    bool asObjcBool = false;
    std::string flags;
    std::string width;
    std::string precision;  // with its dot
    std::string length;
    char conversion = 0;
};

// Marks add up, so "public, bool" sets both flags; a word that isn't known is passed over.
void parseMarks(std::string_view marks, Directive& dir) {
    while (!marks.empty()) {
        auto comma = marks.find(',');
        auto word = trimAscii(marks.substr(0, comma), " ");
        if (word == "public") dir.isPublic = true;
        else if (word == "private" || word == "sensitive") dir.isPrivate = true;
        else if (word == "bool") dir.asBool = true;
        else if (word == "BOOL") dir.asObjcBool = true;
        if (comma == std::string_view::npos) break;
        marks.remove_prefix(comma + 1);
    }
}

bool isIntegerConversion(char c) { return c == 'd' || c == 'i' || c == 'u' || c == 'x' || c == 'X' || c == 'o' || c == 'c'; }
bool isFloatConversion(char c) { return c == 'f' || c == 'F' || c == 'e' || c == 'E' || c == 'g' || c == 'G' || c == 'a' || c == 'A'; }
bool isStringConversion(char c) { return c == 's' || c == '@'; }

// Measures first, then writes: the extra byte is for the terminator snprintf puts at the end, and
// is cut off again. The pattern must match the argument types exactly, which is why callers build
// it themselves. An empty or failed result gives an empty string.
template <class... A>
std::string cformat(const std::string& pattern, A... args) {
    int n = std::snprintf(nullptr, 0, pattern.c_str(), args...);
    if (n <= 0) return {};
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), pattern.c_str(), args...);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// An unsigned value keeps its bits, so the largest one becomes -1 and formatInteger can turn it
// back. A double loses its fraction, and a string counts as 0.
std::int64_t asSigned(const LogArg::Value& v) {
    if (auto i = std::get_if<std::int64_t>(&v)) return *i;
    if (auto u = std::get_if<std::uint64_t>(&v)) return static_cast<std::int64_t>(*u);
    if (auto d = std::get_if<double>(&v)) return static_cast<std::int64_t>(*d);
    return 0;
}

double asDouble(const LogArg::Value& v) {
    if (auto i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    if (auto u = std::get_if<std::uint64_t>(&v)) return static_cast<double>(*u);
    if (auto d = std::get_if<double>(&v)) return *d;
    return 0;
}

std::string asText(const LogArg::Value& v) {
    if (auto s = std::get_if<std::string>(&v)) return *s;
    if (auto i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (auto u = std::get_if<std::uint64_t>(&v)) return std::to_string(*u);
    // The other three alternatives have returned by now, so this get can't throw for a value that
    // holds something.
    return cformat("%g", std::get<double>(v));
}

// An integer as C would pass it for the length modifier: int, short and char narrow the value.
std::string formatInteger(const Directive& dir, const LogArg::Value& v) {
    std::string pattern = "%" + dir.flags + dir.width + dir.precision;
    std::int64_t raw = asSigned(v);
    const std::string& len = dir.length;
    bool wide = len == "l" || len == "ll" || len == "q" || len == "z" || len == "t" || len == "j";
    if (dir.conversion == 'c') return cformat(pattern + "c", static_cast<int>(static_cast<unsigned char>(raw)));
    if (dir.conversion == 'd' || dir.conversion == 'i') {
        // Narrowed first, then widened again so that one "lld" pattern serves every length: 70000
        // with "h" prints 4464, and 300 with "hh" prints 44.
        long long n = wide ? raw : len == "h" ? static_cast<short>(raw) : len == "hh" ? static_cast<signed char>(raw) : static_cast<int>(raw);
        return cformat(pattern + "lld", n);
    }
    // Going through the unsigned type makes -1 with a plain %x print ffffffff, and with %hhx print
    // ff.
    auto u = static_cast<std::uint64_t>(raw);
    unsigned long long n = wide ? u : len == "h" ? static_cast<unsigned short>(u) : len == "hh" ? static_cast<unsigned char>(u) : static_cast<unsigned>(u);
    return cformat(pattern + "ll" + dir.conversion, n);
}

std::string formatValue(const Directive& dir, const LogArg::Value& v) {
    // A bool mark outranks the conversion letter: a string is true when it isn't empty, a number
    // when it isn't zero.
    if (dir.asBool || dir.asObjcBool) {
        bool on = std::holds_alternative<std::string>(v) ? !std::get<std::string>(v).empty() : asDouble(v) != 0;
        if (dir.asObjcBool) return on ? "YES" : "NO";
        return on ? "true" : "false";
    }
    if (isIntegerConversion(dir.conversion)) {
        if (std::holds_alternative<std::string>(v)) return std::get<std::string>(v);
        if (std::holds_alternative<double>(v)) return asText(v);
        return formatInteger(dir, v);
    }
    if (isFloatConversion(dir.conversion)) {
        if (std::holds_alternative<std::string>(v)) return std::get<std::string>(v);
        return cformat("%" + dir.flags + dir.width + dir.precision + dir.conversion, asDouble(v));
    }
    if (dir.conversion == 'p') return cformat("0x%llx", static_cast<unsigned long long>(asSigned(v)));
    std::string text = asText(v);
    // Plain text skips printf. With a precision it is cut by bytes, so %.3s of "abcdef" gives
    // "abc".
    if (dir.width.empty() && dir.precision.empty()) return text;
    return cformat("%" + dir.flags + dir.width + dir.precision + "s", text.c_str());
}

// Private is tested first, so a value marked both public and private stays hidden. Without a mark
// the conversion letter decides.
bool redacts(const Directive& dir) {
    if (dir.isPrivate) return true;
    if (dir.isPublic) return false;
    return isStringConversion(dir.conversion);
}

struct Sinks {
    Mutex lock;
    std::vector<LogCapture*> captures GUARDED_BY(lock);
};

// Built on first use, so a logger or capture made during another file's static initialization
// finds it ready.
Sinks& sinks() {
    static Sinks all;
    return all;
}

// A message holds text from outside (a hub's words, a file's name): a control there must not end the line
// and start one that looks like the log's own, nor move a terminal's cursor. Some viewers also end lines
// at the C1 controls (next line, U+0085) and at the line and paragraph separators, and the controls and
// marks of the text's direction reorder what is around them, so those show escaped too, as code points. Other bytes
// that aren't UTF-8 pass as they are, but a lone byte from 0x80 to 0x9F, which a terminal that reads
// bytes takes for a C1 control (0x9B begins a control sequence), shows as a byte.
std::string escapedControls(std::string message) {
    struct Escape {
        std::size_t length = 0;  // 0: not escaped
        UChar32 point = 0;       // -1: a lone byte
    };
    // Judges the character starting at `i`. U+0085 arrives as the bytes C2 85, decodes to 0x85 and
    // gives length 2, so both bytes are replaced together.
    auto at = [&](std::size_t i) -> Escape {
        const auto c = static_cast<unsigned char>(message[i]);
        if (c < 0x80) return c < 0x20 || c == 0x7f ? Escape{1, c} : Escape{};
        int32_t next = static_cast<int32_t>(i);
        UChar32 point = 0;
        U8_NEXT(reinterpret_cast<const uint8_t*>(message.data()), next, static_cast<int32_t>(message.size()), point);
        if (point < 0) return c <= 0x9f ? Escape{1, -1} : Escape{};
        const bool control = point <= 0x9f || point == 0x2028 || point == 0x2029 ||
                             platform::isDirectionControl(static_cast<char32_t>(point));
        return Escape{control ? static_cast<std::size_t>(next) - i : 0, point};
    };
    // Past a character that stays: a whole one, or a byte that isn't one.
    auto stays = [&](std::size_t i) {
        const auto c = static_cast<unsigned char>(message[i]);
        if (c < 0x80) return std::size_t(1);
        int32_t next = static_cast<int32_t>(i);
        UChar32 point = 0;
        U8_NEXT(reinterpret_cast<const uint8_t*>(message.data()), next, static_cast<int32_t>(message.size()), point);
        // After a malformed sequence this moves one byte, not as far as U8_NEXT went. In E2 82
        // followed by a letter, 82 is then looked at by itself and shows as \x82 instead of
        // slipping through behind E2.
        return point < 0 ? std::size_t(1) : static_cast<std::size_t>(next) - i;
    };
    // The first pass only searches, so a message with nothing to escape is returned without
    // building a second string.
    auto first = std::string::npos;
    for (std::size_t i = 0; i < message.size(); i += stays(i))
        if (at(i).length) {
            first = i;
            break;
        }
    if (first == std::string::npos) return message;
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out = message.substr(0, first);
    out.reserve(message.size() + 16);
    for (std::size_t i = first; i < message.size();) {
        const Escape e = at(i);
        if (e.length == 0) {
            const std::size_t length = stays(i);
            out.append(message, i, length);
            i += length;
            continue;
        }
        const auto c = static_cast<unsigned char>(message[i]);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            // The three controls with short names are handled before this. What is left with
            // length 1 is an ASCII control or a lone byte, such as 0x1B, which shows as \x1B.
            out += "\\t";
        } else if (e.length == 1) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xf];
        } else {
            out += "\\u";
            // Takes four bits at a time from the top: U+2028 gives 2, 0, 2, 8.
            for (int shift = 12; shift >= 0; shift -= 4) out += hex[(e.point >> shift) & 0xf];
        }
        i += e.length;
    }
    return out;
}

std::string timestamp() {
    using namespace std::chrono;
    auto now = system_clock::now();
    auto seconds = system_clock::to_time_t(now);
    // The remainder is the part of the current second: 1700000000123 gives 123, printed as
    // ".123Z".
    auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    // gmtime_r fills the caller's own struct; gmtime would share a static one between threads.
    gmtime_r(&seconds, &tm);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(millis));
    return buf;
}

}  // namespace

std::string_view logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::debug: return "debug";
        case LogLevel::info: return "info";
        case LogLevel::notice: return "default";
        case LogLevel::error: return "error";
        case LogLevel::fault: return "fault";
    }
    // Reached only by a value cast from outside the enumeration.
    return "default";
}

// Walks the format once and takes values from left to right, so "%{public}s has %d" with "ann" and
// 3 gives "ann has 3". Surplus values are ignored.
std::string formatLogMessage(std::string_view format, std::span<const LogArg> args) {
    std::string out;
    out.reserve(format.size() + 16);
    std::size_t next = 0;
    auto take = [&]() -> const LogArg::Value* { return next < args.size() ? &args[next++].value() : nullptr; };

    for (std::size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%') {
            out += c;
            continue;
        }
        // The start is kept so that a directive that breaks off can be shown just as it was
        // written. A lone percent sign at the end shows as itself.
        const std::size_t start = i++;
        if (i >= format.size()) {
            out += '%';
            break;
        }
        if (format[i] == '%') {
            out += '%';
            continue;
        }
        Directive dir;
        if (format[i] == '{') {
            auto close = format.find('}', i);
            // Without a closing brace there is no telling where the marks end, so the rest of the
            // format goes out unread and takes no values.
            if (close == std::string_view::npos) {
                out.append(format.substr(start));
                break;
            }
            parseMarks(format.substr(i + 1, close - i - 1), dir);
            i = close + 1;
        }
        while (i < format.size() && std::string_view("-+ #0").find(format[i]) != std::string_view::npos) dir.flags += format[i++];
        auto number = [&](std::string& into) {
            if (i < format.size() && format[i] == '*') {
                ++i;
                // The star takes a value of its own ahead of the one to print: "%*d" with 5 and 42
                // gives 42 padded to five places. When the values have run out it counts as 0.
                const LogArg::Value* v = take();
                into += std::to_string(v ? asSigned(*v) : 0);
                return;
            }
            while (i < format.size() && format[i] >= '0' && format[i] <= '9') into += format[i++];
        };
        number(dir.width);
        if (i < format.size() && format[i] == '.') {
            dir.precision += format[i++];
            number(dir.precision);
        }
        while (i < format.size() && std::string_view("hlqztjL").find(format[i]) != std::string_view::npos) dir.length += format[i++];
        if (i >= format.size()) {
            out.append(format.substr(start));
            break;
        }
        dir.conversion = format[i];
        if (!isIntegerConversion(dir.conversion) && !isFloatConversion(dir.conversion) &&
            !isStringConversion(dir.conversion) && dir.conversion != 'p') {
            // Not a conversion this log knows: shown as written, taking no value.
            out.append(format.substr(start, i - start + 1));
            continue;
        }
        // Taken before the redaction test, so a hidden value still uses up its place and later
        // conversions keep theirs.
        const LogArg::Value* value = take();
        if (!value) {
            out += "<missing>";
        } else if (redacts(dir)) {
            out += redacted;
        } else {
            out += formatValue(dir, *value);
        }
    }
    return out;
}

Logger::Logger(std::string subsystem, std::string category)
    : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

void Logger::log(LogLevel level, std::string_view format, std::span<const LogArg> args) const {
    // Formatted before the lock is taken, so a long message doesn't hold up other threads' lines.
    const std::string message = escapedControls(formatLogMessage(format, args));
    Sinks& all = sinks();
    MutexLock lock(all.lock);
    // Holding the list's lock here keeps each capture alive during add, since its destructor needs
    // the same lock to leave the list.
    for (LogCapture* capture : all.captures) capture->add({level, subsystem_, category_, message});
    // Debug lines are not kept by default, as on the platform; captures still see them.
    if (level == LogLevel::debug) return;
    std::string line = timestamp() + " " + std::string(logLevelName(level)) + " [" + subsystem_ + ":" + category_ + "] " +
                       message + "\n";
    // The line goes out in one write with the lock still held, so lines from different threads
    // through this function don't mix.
    std::fwrite(line.data(), 1, line.size(), stderr);
}

LogCapture::LogCapture() {
    Sinks& all = sinks();
    MutexLock lock(all.lock);
    all.captures.push_back(this);
}

// Waits for a line being handed out; once the lock is released, the list holds no pointer to this
// capture.
LogCapture::~LogCapture() {
    Sinks& all = sinks();
    MutexLock lock(all.lock);
    std::erase(all.captures, this);
}

// A copy made under the lock, so the caller can go through it while other threads keep logging.
std::vector<LogCapture::Entry> LogCapture::entries() const {
    MutexLock lock(mutex_);
    return entries_;
}

std::vector<std::string> LogCapture::messages() const {
    MutexLock lock(mutex_);
    std::vector<std::string> out;
    for (const auto& e : entries_) out.push_back(e.message);
    return out;
}

// The category must match exactly, including its case; one that never logged gives an empty list.
std::vector<std::string> LogCapture::messages(std::string_view category) const {
    MutexLock lock(mutex_);
    std::vector<std::string> out;
    for (const auto& e : entries_)
        if (e.category == category) out.push_back(e.message);
    return out;
}

// Only empties the list. The capture stays registered, so later lines are collected as before.
void LogCapture::clear() {
    MutexLock lock(mutex_);
    entries_.clear();
}

void LogCapture::add(Entry entry) {
    MutexLock lock(mutex_);
    entries_.push_back(std::move(entry));
}

}  // namespace velto::platform
