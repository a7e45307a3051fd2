/*
 * Decides whether a sign-in step's text is a known login command and what to run for it, and
 * builds the PATH that SignInSessions::start gives that run.
 */
#include "VeltoConnect/providers/SignInKind.h"

#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoConnect/home/HomeSetup.h"

namespace velto::connect {

namespace {

// SignInSessions::start hands its command to /bin/sh -c, so quotes, "$", ";" and other shell
// syntax in the program word are refused here.
bool bareProgram(std::string_view word) {
    if (word.empty() || word.front() == '-') return false;
    for (char c : word) {
        const bool fine = platform::isAsciiLetterOrDigit(c) || c == '.' || c == '_' || c == '+' || c == '-' || c == '/' || c == '@';
        if (!fine) return false;
    }
    return true;
}

}  // namespace

std::optional<SignInCommand> signInCommand(std::string_view bot, std::string_view command) {
    const std::string trimmed(platform::trimWhitespace(command));
    const auto w = platform::splitAtAscii(trimmed, platform::spacesAndTabs);
    if (w.empty() || !bareProgram(w[0])) return std::nullopt;
    if (bot == "claude" && w.size() == 3 && w[1] == "auth" && w[2] == "login")
        return SignInCommand{SignInKind::claude, trimmed};
    // "/opt/bin/codex login" becomes "/opt/bin/codex login --device-auth"; a step with further
    // words fails the count and gives none.
    if (bot == "codex" && w.size() == 2 && w[1] == "login")
        return SignInCommand{SignInKind::codex, trimmed + " --device-auth"};
    return std::nullopt;
}

std::string signInPath(const platform::Environment& environment) {
    const std::string home = homeFolderURL(environment).string();
    auto path = environment.find("PATH");
    // The first match wins, so a program in these folders hides one of the same name in the
    // environment's PATH.
    return home + "/.local/bin:" + home + "/.claude/local:" + home + "/.bun/bin:/opt/homebrew/bin:/usr/local/bin:" +
           (path != environment.end() ? path->second : std::string("/usr/bin:/bin:/usr/sbin:/sbin"));
}

}  // namespace velto::connect
