/*
 * Connects a chat with the project's folder and web server on this computer. One half finds
 * folders: the hub's settings text gives the projects folder, and `terminalFolder` checks a
 * project's name against it, falling back to the home folder. The other half finds addresses: a
 * pattern search collects local ones from bot replies, and `browserAddress` completes what the
 * user typed. Input that can't be used gives none, an empty list or the home folder.
 */
#include "VeltoKit/chat/LocalAddresses.h"

#include <memory>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "Platform/foundation/AtomicFile.h"
#include "Platform/foundation/Json.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/foundation/VeltoPlaces.h"

namespace velto::kit {

namespace {

constexpr std::string_view loopbackName = "localhost";

// Compiled once; a matcher per call, so threads don't share one.
const icu::RegexPattern* localAddressPattern() {
    // Initialising a local static is thread-safe and happens once. A pattern that failed to
    // compile stays null for the life of the process, and `localAddresses` then finds nothing.
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError where;
        std::unique_ptr<icu::RegexPattern> out(icu::RegexPattern::compile(
            icu::UnicodeString(u"https?://(?:localhost|[A-Za-z0-9-]+\\.localhost|127\\.0\\.0\\.1|0\\.0\\.0\\.0|\\[::1\\])"
                               u"(?::[0-9]{2,5})?(?:/[^\\s<>\"'`\\)\\]]*)?"),
            0, where, status));
        return U_SUCCESS(status) ? std::move(out) : nullptr;
    }();
    return pattern.get();
}


bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// A whole number as the platform reads one (an optional sign, then digits), kept only from 1 to 65535.
std::optional<int> portNumber(std::string_view s) {
    // One leading plus is dropped and a minus refused at once, so "+8080" gives 8080 and "-1"
    // gives none.
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        if (s.front() == '-') return std::nullopt;
        s.remove_prefix(1);
    }
    if (!allDigits(s)) return std::nullopt;
    long value = 0;
    for (char c : s) {
        value = value * 10 + (c - '0');
        // Checked after each digit, so a very long run of digits stops here before `value` can
        // overflow. "65536" is refused at its last digit.
        if (value > 65535) return std::nullopt;
    }
    if (value < 1) return std::nullopt;
    return static_cast<int>(value);
}

bool endsWith(std::string_view s, std::string_view tail) { return s.size() >= tail.size() && s.ends_with(tail); }

bool isFourNumbers(std::string_view host) {
    int parts = 0;
    for (;;) {
        const auto dot = host.find('.');
        if (!allDigits(host.substr(0, dot))) return false;
        ++parts;
        if (dot == std::string_view::npos) break;
        host.remove_prefix(dot + 1);
    }
    return parts == 4;
}

// Resolves "." and ".." in the text alone, without looking at the disk or following links, so
// "/p/a/../b/" becomes "/p/b". The root keeps its slash.
std::string standardPath(const std::filesystem::path& p) {
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace

std::filesystem::path terminalFolder(const std::optional<std::string>& project,
                                     const std::optional<std::filesystem::path>& projectsFolder,
                                     const std::filesystem::path& home) {
    if (!project || project->empty() || !projectsFolder) return home;
    const std::string base = standardPath(*projectsFolder);
    // Joined as text: a name starting with a slash stays inside, as a path component would.
    const std::string folder = standardPath(std::filesystem::path(projectsFolder->string() + "/" + *project));
    // The closing slash makes the comparison respect whole names: with the base "/work/Projects",
    // the project "../Projects2" gives "/work/Projects2", which shares the letters but isn't
    // inside. The size check matters when the base is "/", where a project named "." would give
    // the base itself.
    const std::string inside = base == "/" ? base : base + "/";
    if (!folder.starts_with(inside) || folder.size() == inside.size()) return home;
    std::error_code error;
    // The error code keeps a path that can't be examined from throwing; it leads to `home` as a
    // missing one does.
    if (!std::filesystem::is_directory(folder, error)) return home;
    return folder;
}

std::optional<std::filesystem::path> projectsFolder(const std::filesystem::path& home,
                                                    const platform::Environment& environment) {
    // The check handed over here counts a path it can't examine as missing.
    const auto places = VeltoPlaces::here(home.string(), environment, [](const std::string& path) {
        std::error_code error;
        return std::filesystem::exists(path, error);
    });
    const auto text = platform::readFile(places.settings);
    if (!text) return std::nullopt;
    return projectsFolderIn(*text);
}

std::optional<std::filesystem::path> projectsFolderIn(std::string_view settings) {
    struct Folders {
        std::optional<std::string> projects, bots;
    };
    auto folders = platform::json::decodeWith<Folders>(settings, [](const platform::json::Val& v) {
        if (!v.isObject()) v.wrongType("an object");
        const auto o = v.object();
        return Folders{o.lenient<std::string>("projectsFolder"), o.lenient<std::string>("botFolder")};
    });
    if (!folders) return std::nullopt;
    // An empty text counts as not given. With an empty "projectsFolder" and "botFolder" set to
    // "/v", the result is "/v/Projects".
    if (folders->projects && !folders->projects->empty()) return std::filesystem::path(*folders->projects);
    if (folders->bots && !folders->bots->empty()) return std::filesystem::path(*folders->bots) / "Projects";
    return std::nullopt;
}

std::optional<std::filesystem::path> projectsFolder(const std::filesystem::path& home) {
    return projectsFolder(home, platform::processEnvironment());
}

std::vector<platform::Url> localAddresses(std::string_view text) {
    std::vector<platform::Url> found;
    const icu::RegexPattern* pattern = localAddressPattern();
    // Every address the pattern takes has "://": a text without one isn't converted and searched.
    if (!pattern || text.find("://") == std::string_view::npos) return found;
    const auto unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(unicode, status));
    if (U_FAILURE(status)) return found;
    // Each address holds a "://" of its own, so their count is room enough.
    std::size_t marks = 0;
    for (std::size_t at = text.find("://"); at != std::string_view::npos; at = text.find("://", at + 3)) ++marks;
    found.reserve(marks);
    // A reply that names its address again and again reads it once.
    std::string lastMatch;
    std::optional<platform::Url> lastUrl;
    // An error during the search ends the loop, and the addresses found until then are still
    // returned.
    while (matcher->find(status) && U_SUCCESS(status)) {
        std::string match;
        matcher->group(status).toUTF8String(match);
        if (U_FAILURE(status)) break;
        while (!match.empty() && std::string_view(".,;:!?").find(match.back()) != std::string_view::npos)
            match.pop_back();
        if (const auto at = match.find("://0.0.0.0"); at != std::string::npos)
            match.replace(at, 10, "://" + std::string(loopbackName));
        // Only a direct repeat saves the parsing, and it is still added to the list. A text that
        // didn't parse is remembered too, with `lastUrl` empty, so its repeats are skipped without
        // another try.
        if (lastMatch.empty() || match != lastMatch) {
            lastUrl = platform::Url::parse(match);
            lastMatch = std::move(match);
        }
        if (lastUrl) found.push_back(*lastUrl);
    }
    return found;
}

std::optional<platform::Url> localAddress(const std::vector<Message>& messages, std::int64_t replies) {
    std::int64_t looked = 0;
    for (auto m = messages.rbegin(); m != messages.rend() && looked < replies; ++m) {
        // Messages of other roles don't use up the count, but a bot reply without an address does.
        // With `replies` at 2, an address in the third newest bot reply isn't found.
        if (m->role != Message::Role::bot) continue;
        ++looked;
        auto found = localAddresses(m->text);
        if (!found.empty()) return std::move(found.back());
    }
    return std::nullopt;
}

std::optional<platform::Url> browserAddress(std::string_view typed) {
    const std::string_view text = platform::trimWhitespace(typed);
    if (text.empty()) return std::nullopt;
    // Whitespace inside the text means it isn't an address.
    if (platform::splitAtWhitespace(text, 2).size() > 1) return std::nullopt;
    if (text.find("://") != std::string_view::npos) {
        auto url = platform::Url::parse(text);
        if (!url) return std::nullopt;
        const std::string& scheme = url->scheme();
        if (scheme != "http" && scheme != "https" && scheme != "file" && scheme != "about") return std::nullopt;
        return url;
    }
    const auto bare = allDigits(text) ? portNumber(text) : std::nullopt;
    const auto colon = text.front() == ':' ? portNumber(text.substr(1)) : std::nullopt;
    if (auto port = bare ? bare : colon)
        return platform::Url::parse("http://" + std::string(loopbackName) + ":" + std::to_string(*port));

    std::string_view host = text.substr(0, text.find('/'));
    host = host.substr(0, host.find(':'));
    std::string_view prefix;
    if (host == loopbackName || endsWith(host, "." + std::string(loopbackName)) || endsWith(host, ".test") ||
        isFourNumbers(host))
        prefix = "http://";
    else if (host.find('.') != std::string_view::npos)
        prefix = "https://";
    else
        return std::nullopt;
    return platform::Url::parse(std::string(prefix) + std::string(text));
}

}  // namespace velto::kit
