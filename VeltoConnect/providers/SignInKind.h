#pragma once
// Which sign-in steps the application can run itself, out of sight: a provider's own login command, and
// nothing else. Any other text runs in Terminal, where the user sees what it does.

#include <optional>
#include <string>
#include <string_view>

#include "Platform/foundation/Environment.h"

namespace velto::connect {

enum class SignInKind { claude, codex };

struct SignInCommand {
    SignInKind kind = SignInKind::claude;
    // What runs: the step's command, trimmed (and with " --device-auth" for codex).
    std::string command;
    bool operator==(const SignInCommand&) const = default;
};

// The kind and the command to run for a provider id and a sign-in step's command: "claude" with
// "<program> auth login", "codex" with "<program> login", where the program is a bare name or path
// (letters, digits and "._+-/@", not starting with "-"). The text is trimmed first; words may be
// separated by spaces or tabs. Anything else gives none.
std::optional<SignInCommand> signInCommand(std::string_view bot, std::string_view command);

// The PATH for programs run for a provider: the usual install folders under HOME (or the user's home)
// in front of the environment's PATH (or the system's folders).
std::string signInPath(const platform::Environment& environment);

}  // namespace velto::connect
