/*
 * Runs an install command through the shell and shortens what it printed. `runInstaller` prepares
 * the environment, awaits `run` and cuts the output with `lastCharacters`, while `installerTail`
 * reduces such text to a few clean lines. Counting has a quick path for ASCII and leaves other
 * text to the grapheme functions.
 */
#include "VeltoConnect/providers/Installer.h"

#include <algorithm>
#include <vector>

#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoConnect/runner/Runner.h"
#include "VeltoConnect/providers/SignInKind.h"

namespace velto::connect {

using std::string;
using std::string_view;

namespace {

bool ascii(string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::size_t characterCount(string_view text) {
    // In plain ASCII only CR LF joins two bytes into one character; a long output is mostly that.
    if (ascii(text)) {
        std::size_t joined = 0;
        // "a\r\nb" has four bytes and one joined pair, so it counts as three. Writing `i + 1 <
        // size` avoids an unsigned wrap on empty text.
        for (size_t i = 0; i + 1 < text.size(); ++i) joined += text[i] == '\r' && text[i + 1] == '\n';
        return text.size() - joined;
    }
    return platform::graphemeCount(text);
}

string_view lastCharacters(string_view text, std::size_t count) {
    // Bytes bound characters from above: a short text needs no count.
    if (text.size() <= count) return text;
    if (ascii(text)) {
        size_t start = text.size();
        for (std::size_t taken = 0; taken < count && start > 0; ++taken) {
            --start;
            // Takes the CR along with its LF so that a pair is never split: the last 2 characters
            // of "a\r\nb" are "\r\nb".
            if (text[start] == '\n' && start > 0 && text[start - 1] == '\r') --start;
        }
        return text.substr(start);
    }
    const std::size_t total = platform::graphemeCount(text);
    if (total <= count) return text;
    return text.substr(platform::graphemePrefix(text, total - count).size());
}

asio::awaitable<InstallerResult> runInstaller(platform::Clock& clock, string command, platform::Environment environment,
                                              platform::Duration limit) {
    environment["PATH"] = signInPath(environment);
    environment["NONINTERACTIVE"] = "1";
    environment["CI"] = "1";
    std::vector<string> arguments;
    arguments.push_back("-c");
    arguments.push_back(std::move(command));
    RunResult result = co_await run(clock, "/bin/sh", std::move(arguments), std::move(environment), true, limit);
    // The fixed sentence stands in only when nothing was printed; the same status with output
    // keeps that output.
    if (result.status == RunResult::couldNotStartStatus && result.output.empty())
        co_return InstallerResult{RunResult::couldNotStartStatus, string(couldNotStartInstaller)};
    string text(lastCharacters(result.output, 8000));
    // Added after the cut, so the notice is never trimmed away and the text may exceed 8000
    // characters.
    if (result.timedOut) text += installerStopped;
    co_return InstallerResult{result.status, std::move(text)};
}

string installerTail(string_view text, std::size_t count) {
    string clean;
    clean.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
            size_t j = i + 2;
            while (j < text.size() && ((text[j] >= '0' && text[j] <= '9') || text[j] == ';' || text[j] == '?')) ++j;
            const bool letter = j < text.size() && ((text[j] >= 'A' && text[j] <= 'Z') || (text[j] >= 'a' && text[j] <= 'z'));
            // Only a complete sequence is dropped, such as ESC "[1;31m"; an unfinished one is kept
            // as text. `i` lands on the final letter and the loop steps past it.
            if (letter) {
                i = j;
                continue;
            }
        }
        clean += text[i] == '\r' ? '\n' : text[i];
    }
    // These views point into `clean`, which must stay unchanged until `out` is built.
    std::vector<string_view> kept;
    for (string_view line : platform::splitAtLineBreaks(clean)) {
        string_view trimmed = platform::trimSpacesAndTabs(line);
        if (!trimmed.empty()) kept.push_back(trimmed);
    }
    string out;
    for (size_t i = kept.size() > count ? kept.size() - count : 0; i < kept.size(); ++i) {
        if (!out.empty()) out += '\n';
        out += kept[i];
    }
    return out;
}

}  // namespace velto::connect
