#pragma once
// The system log: a subsystem and a category per logger, five levels, and os_log style formats in
// which string values show only when marked %{public}.

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace velto::platform {

enum class LogLevel { debug, info, notice, error, fault };

// "debug", "info", "default", "error", "fault" (notice is the platform's default level).
std::string_view logLevelName(LogLevel level);

// One value for a format's conversion.
class LogArg {
public:
    using Value = std::variant<std::int64_t, std::uint64_t, double, std::string>;

    template <class T>
        requires std::is_integral_v<T>
    LogArg(T v) {
        if constexpr (std::is_signed_v<T>) value_ = static_cast<std::int64_t>(v);
        else value_ = static_cast<std::uint64_t>(v);
    }
    template <class T>
        requires std::is_floating_point_v<T>
    LogArg(T v) : value_(static_cast<double>(v)) {}
    LogArg(const char* s) : value_(std::string(s ? s : "(null)")) {}
    LogArg(std::string_view s) : value_(std::string(s)) {}
    LogArg(const std::string& s) : value_(s) {}
    LogArg(const std::filesystem::path& p) : value_(p.string()) {}

    const Value& value() const { return value_; }

private:
    Value value_;
};

// The message a format gives: printf conversions (flags, width, precision, length modifiers;
// d i u x X o c s f F e E g G @ %%) with optional marks in braces after the percent sign
// (public, private, sensitive, bool, BOOL). Unmarked strings and every private or sensitive value show
// as "<private>"; unmarked numbers show. A missing value shows as "<missing>".
std::string formatLogMessage(std::string_view format, std::span<const LogArg> args);

// Writes each line to every live LogCapture and, except debug lines, to standard error as
// "<UTC time> <level> [<subsystem>:<category>] <message>", with the message's controls (C0 and DEL)
// shown as \n, \r, \t or \xHH so that no value can end the line. Thread-safe; cheap to make.
class Logger {
public:
    Logger(std::string subsystem, std::string category);

    template <class... A>
    void debug(std::string_view format, const A&... args) const { emit(LogLevel::debug, format, {LogArg(args)...}); }
    template <class... A>
    void info(std::string_view format, const A&... args) const { emit(LogLevel::info, format, {LogArg(args)...}); }
    // The platform's default level.
    template <class... A>
    void notice(std::string_view format, const A&... args) const { emit(LogLevel::notice, format, {LogArg(args)...}); }
    template <class... A>
    void error(std::string_view format, const A&... args) const { emit(LogLevel::error, format, {LogArg(args)...}); }
    template <class... A>
    void fault(std::string_view format, const A&... args) const { emit(LogLevel::fault, format, {LogArg(args)...}); }

    void log(LogLevel level, std::string_view format, std::span<const LogArg> args) const;

    const std::string& subsystem() const { return subsystem_; }
    const std::string& category() const { return category_; }

private:
    void emit(LogLevel level, std::string_view format, std::initializer_list<LogArg> args) const {
        log(level, format, std::span<const LogArg>(args.begin(), args.size()));
    }

    std::string subsystem_;
    std::string category_;
};

}  // namespace velto::platform
