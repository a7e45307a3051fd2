/*
 * Maps a problem's actions to their raw words and button labels, and builds the context that says
 * in which app and on which computer a problem was seen. The short form of current() gathers the
 * facts of the running app and the machine, then leaves the wording to the longer one, which takes
 * them as arguments.
 */
#include "VeltoKit/problems/PlainProblem.h"

#include "Platform/foundation/BundleFacts.h"
#include "Platform/foundation/HostName.h"
#include "Platform/foundation/SystemName.h"

namespace velto::kit {

std::optional<ProblemAction> ProblemAction::fromWord(std::optional<std::string_view> word) {
    if (!word) return std::nullopt;
    // A new action must be added to this list too, or its raw word will not be read back.
    for (auto v : {setUp, tryAgain, signIn})
        if (ProblemAction(v).rawValue() == *word) return ProblemAction(v);
    return std::nullopt;
}

std::string_view ProblemAction::rawValue() const {
    switch (value_) {
        case setUp: return "set-up";
        case tryAgain: return "try-again";
        case signIn: return "sign-in";
    }
    return "";
}

std::string_view ProblemAction::label() const {
    switch (value_) {
        case setUp: return "Set up";
        case tryAgain: return "Try again";
        case signIn: return "Sign in";
    }
    return "";
}

ProblemContext ProblemContext::current(std::string_view appName, std::optional<std::string> bot,
                                       std::optional<std::string> computer) {
    // Read on the first call and kept for the life of the process.
    static const platform::BundleFacts mainBundle = platform::BundleFacts::at(platform::mainBundlePath());
    // Moving from an optional leaves it engaged, so this test holds whichever argument is built
    // first. The machine is asked for its name only when the caller gave none.
    return current(appName, std::move(bot), std::move(computer), mainBundle.info,
                   computer ? std::nullopt : platform::computerName());
}

ProblemContext ProblemContext::current(std::string_view appName, std::optional<std::string> bot,
                                       std::optional<std::string> computer, const platform::PropertyList& info,
                                       std::optional<std::string> computerName) {
    std::string app(appName);
    app += " " + info.text("CFBundleShortVersionString").value_or("unknown version");
    if (auto build = info.text("CFBundleVersion")) app += " (build " + *build + ")";
    app += " on " + std::string(platform::systemName);
    std::string where = computer ? *computer : computerName.value_or("Unknown computer");
    return ProblemContext{std::move(app), std::move(bot), std::move(where)};
}

}  // namespace velto::kit
