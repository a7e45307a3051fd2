/*
 * Works out which step, if any, moves a provider on from its status, and puts exit codes and raw
 * problem texts into plain sentences. setupStep uses the agents' own steps when the bot carries
 * them and the built-in ones otherwise, never a mix. providerProblemText relies on isBareErrorCode
 * to tell a readable message from a lone code before it looks for a class. No function here keeps
 * state that a later call depends on.
 */
#include "VeltoConnect/providers/SetupStep.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

#include "Platform/foundation/Numbers.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoConnect/providers/BotStatus.h"
#include "VeltoConnect/providers/SignInKind.h"

namespace velto::connect {

using std::string;
using std::string_view;

std::string_view name(StepPhase::Kind kind) {
    switch (kind) {
        case StepPhase::Kind::failed: return "failed";
        case StepPhase::Kind::running: return "running";
        case StepPhase::Kind::signingIn: return "signingIn";
        case StepPhase::Kind::codeRefused: return "codeRefused";
        case StepPhase::Kind::confirming: return "confirming";
        case StepPhase::Kind::unconfirmed: return "unconfirmed";
    }
    return "failed";
}

namespace {

struct BuiltIn {
    string title;
    string command;
    string note;
};

constexpr string_view browserNote =
    "Sign in with your browser. Velto shows the sign-in page here and notices when you're done.";
constexpr string_view terminalSignInNote =
    "Sign in with Terminal and your browser. The desktop asks nothing here.";

// The addresses come from `scripts`, so a caller can pass others; the shell is fixed per provider,
// sh for codex and bash for the other two.
std::optional<BuiltIn> builtInInstall(string_view id, const InstallScripts& scripts) {
    auto step = [](string title, const string& address, string_view shell, string who) {
        // With -f curl fails on an HTTP error instead of printing the error page, which the shell
        // would then run as a script; -L follows redirects.
        return BuiltIn{std::move(title), "curl -fsSL " + address + " | " + string(shell),
                       who + " isn't on this computer yet, so set it up, and Terminal will open to finish."};
    };
    if (id == "claude") return step("Install Claude Code", scripts.claude, "bash", "Claude");
    if (id == "codex") return step("Install Codex", scripts.codex, "sh", "Codex");
    if (id == "hermes") return step("Install Hermes", scripts.hermes, "bash", "Hermes");
    return std::nullopt;
}

std::optional<BuiltIn> builtInSignIn(string_view id) {
    if (id == "claude") return BuiltIn{"Sign in to Claude", "claude auth login", string(terminalSignInNote)};
    if (id == "codex") return BuiltIn{"Sign in to Codex", "codex login", string(terminalSignInNote)};
    if (id == "hermes")
        return BuiltIn{"Set up Hermes", "hermes setup", "Hermes opens its own setup in Terminal, and it asks which account to use."};
    return std::nullopt;
}

// hermes has no entry, so without a setup of its own setupStep passes the adapter case and offers
// the install.
std::optional<string> builtInAdapter(string_view id) {
    if (id == "claude") return "npm install -g @agentclientprotocol/claude-agent-acp";
    if (id == "codex") return "npm install -g @agentclientprotocol/codex-acp";
    return std::nullopt;
}

bool wholeNumber(string_view text) { return platform::readInteger(text).has_value(); }

}  // namespace

// Four statuses need no step and needsSignIn is settled inside the switch. Only notInstalled
// carries on below it, where a missing adapter is tried before a full install.
std::optional<SetupStep> setupStep(const ConnectState::Bot& bot, BotStatus status, const InstallScripts& scripts) {
    const string& who = bot.name;
    switch (status) {
        case BotStatus::checking:
        case BotStatus::ready:
        case BotStatus::notSure:
        case BotStatus::unreadable: return std::nullopt;
        case BotStatus::needsSignIn: {
            SetupStep step{SetupStep::Kind::signIn, "Sign in", "", "", ""};
            if (bot.setup) {
                // Once the agents send a setup, a part missing from it means no step; the built-in
                // one doesn't take its place.
                if (!bot.setup->signIn) return std::nullopt;
                step.title = bot.setup->signIn->title;
                step.command = bot.setup->signIn->command;
                step.note = bot.setup->signIn->note.value_or("Sign in to " + who + " in Terminal.");
            } else if (auto b = builtInSignIn(bot.id)) {
                step.title = b->title;
                step.command = b->command;
                step.note = b->note;
            } else {
                return std::nullopt;
            }
            // Comes after both branches so that it replaces whichever note they set, the agents'
            // own included.
            if (signInCommand(bot.id, step.command)) step.note = string(browserNote);
            return step;
        }
        case BotStatus::notInstalled: break;
    }
    if (bot.lacks == "adapter") {
        const string sentence = who + " is installed, but Velto isn't connected to it yet, so run one command in Terminal.";
        if (bot.setup) {
            if (!bot.setup->adapter) return std::nullopt;
            const auto& a = *bot.setup->adapter;
            // Filled by position as kind, label, note, command, title; the last four are strings,
            // so a swapped pair would still compile.
            return SetupStep{SetupStep::Kind::copyOnly, "Set up", a.note.value_or(sentence), a.command, a.title};
        }
        if (auto command = builtInAdapter(bot.id))
            return SetupStep{SetupStep::Kind::copyOnly, "Set up", sentence, *command, "Connect " + who + " to Velto"};
    }
    if (bot.setup) {
        if (!bot.setup->install) return std::nullopt;
        const auto& i = *bot.setup->install;
        return SetupStep{SetupStep::Kind::install, "Set up",
                         i.note.value_or(who + " isn't on this computer yet, so set it up, and Terminal will open to finish."),
                         i.command, i.title};
    }
    if (auto b = builtInInstall(bot.id, scripts))
        return SetupStep{SetupStep::Kind::install, "Set up", b->note, b->command, b->title};
    return std::nullopt;
}

// The kind picks the opening and the code the ending: Codex, 124 and install give "Installing
// Codex took too long, so it was stopped. Try again, or skip for now."
string stepOutcomeText(string_view name, int code, SetupStep::Kind kind) {
    string out = kind == SetupStep::Kind::install    ? "Installing " + string(name)
                 : kind == SetupStep::Kind::copyOnly ? "Setting up " + string(name)
                                                     : "Signing in to " + string(name);
    if (code == 124) return out + " took too long, so it was stopped. Try again, or skip for now.";
    if (code == 127) return out + " couldn't start, because its program wasn't found. Try again, or skip for now.";
    return out + " didn't finish. Try again, or skip for now.";
}

// Only 127 has its own words here; 124 reads as a plain number, unlike for a sign-in inside the
// application.
string terminalFailureText(int code, const std::optional<SetupStep>& step) {
    string out = code == 127 ? string("Terminal could not find the program it was told to run (error 127).")
                             : "The command stopped with error " + std::to_string(code) + ".";
    if (step) out += "\nCommand: " + step->command;
    return out;
}

// Pass failed phases only: the others carry code 0 and would read as "stopped with error 0".
// StepPhase::signInFailed is what sets inApp and so selects the sign-in wording.
string stepFailureText(const StepPhase& phase, const std::optional<SetupStep>& step) {
    if (!phase.inApp()) return terminalFailureText(phase.code(), step);
    const int code = phase.code();
    string out = code == 127 ? string("The sign-in couldn't start: its program wasn't found (error 127).")
                 : code == 124 ? string("The sign-in took too long and was stopped (error 124).")
                               : "The sign-in stopped with error " + std::to_string(code) + ".";
    if (step) out += "\nCommand: " + step->command;
    return out;
}

// Vague words are tested first, then each character, then the shape of the whole. Text that fits
// no test gives false, and providerProblemText then shows it as it stands.
bool isBareErrorCode(string_view text) {
    const string_view trimmed = platform::trimWhitespace(text);
    if (trimmed.empty()) return false;
    // Tested before the scan because two of these hold a space, which the scan takes as the mark
    // of a sentence. The whole text must match, so "error 5" doesn't.
    static const std::array<string_view, 6> vague{"internal error", "unknown error", "error", "failed", "undefined", "null"};
    if (std::find(vague.begin(), vague.end(), platform::asciiLowercased(trimmed)) != vague.end()) return true;
    int letters = 0;
    bool allUpper = true;
    bool underscore = false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(trimmed.data());
    const auto length = static_cast<int32_t>(trimmed.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        // U8_NEXT moves `i` on by itself and gives a negative value for malformed UTF-8, which is
        // never taken for a code.
        if (c < 0) return false;
        if (u_isUWhiteSpace(c)) return false;
        if (u_isalpha(c)) {
            ++letters;
            allUpper = allUpper && u_isupper(c);
        } else if (!u_isdigit(c) && c != '_' && c != '.' && c != ':' && c != '-') {
            return false;
        }
        underscore = underscore || c == '_';
    }
    // Only letters, digits and _ . : - get this far, so one underscore settles it, as in HTTP_500.
    if (underscore) return true;
    if (wholeNumber(trimmed)) return true;
    // ENOENT passes with six capitals; "OK" has too few letters and "Timeout" has small ones, so
    // both count as readable.
    return letters >= 3 && allUpper;
}

// For Codex, " SQLITE_BUSY " is trimmed, counts as bare by its underscore, is lowercased to
// "sqlite_busy" and gives "Codex couldn't open its saved data on this computer."
std::optional<string> providerProblemText(const std::optional<string>& text, string_view name) {
    if (!text) return std::nullopt;
    const string_view trimmed = platform::trimWhitespace(*text);
    if (trimmed.empty()) return std::nullopt;
    if (!isBareErrorCode(trimmed)) return string(trimmed);
    // The codes below are in lower case and compared exactly, so case and punctuation at the edges
    // must go first.
    const string code = platform::asciiLowercased(platform::trimAscii(trimmed, "_.:-"));
    // The name goes between `before` and `after`, so these strings carry the spaces and the "'s"
    // around it.
    struct Class {
        std::vector<string_view> codes;
        string before, after;
    };
    const string who(name);
    const std::array<Class, 7> classes{{
        {{"storage_unavailable", "storage_error", "database_locked", "sqlite_busy"}, "", " couldn't open its saved data on this computer."},
        {{"enoent", "not_found", "command_not_found", "program_not_found", "spawn_enoent"}, "", "'s program wasn't found on this computer."},
        {{"eacces", "eperm", "permission_denied", "forbidden"}, "The system didn't let ", " open what it needs."},
        {{"etimedout", "timeout", "timed_out", "deadline_exceeded"}, "", " didn't answer in time."},
        {{"unauthorized", "unauthenticated", "auth_required", "login_required", "not_signed_in", "not_logged_in",
          "invalid_api_key"}, "", " needs you to sign in again."},
        {{"rate_limited", "rate_limit", "quota_exceeded", "usage_limit", "usage_limit_reached", "overloaded"}, "",
         " has reached its limit for now. Try again later."},
        {{"econnrefused", "econnreset", "enotfound", "network_error", "offline", "fetch_failed"}, "", " couldn't reach the internet."},
    }};
    // Whole codes are compared, not parts: TIMED_OUT finds its class, while REQUEST_TIMED_OUT gets
    // the general sentence below.
    for (const auto& c : classes)
        if (std::find(c.codes.begin(), c.codes.end(), code) != c.codes.end()) return c.before + who + c.after;
    return who + " isn't working right now, and it didn't say why.";
}

}  // namespace velto::connect
