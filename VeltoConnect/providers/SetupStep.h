#pragma once
// One set-up step of a provider (install it, sign it in, or connect it through its adapter), where that
// step stands, which step a provider needs, and the plain words for a step's failure and a provider's raw
// problem text.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "VeltoConnect/connect/ConnectState.h"

namespace velto::connect {

enum class BotStatus;

struct SetupStep {
    // install: runs in Terminal (or in the background); signIn: in the application when its command is a
    // provider's own login, else in Terminal; copyOnly: only ever put on the pasteboard.
    enum class Kind { install, signIn, copyOnly };

    Kind kind = Kind::install;
    std::string label;
    std::string note;
    std::string command;
    std::string title;

    bool operator==(const SetupStep&) const = default;
};

// Where a provider's current step stands; `code` means something only for `failed`.
class StepPhase {
public:
    enum class Kind { failed, running, signingIn, codeRefused, confirming, unconfirmed };

    static StepPhase failed(int code) { return StepPhase(Kind::failed, code); }
    // A sign-in run inside the application, with no Terminal, that failed.
    static StepPhase signInFailed(int code) {
        StepPhase out(Kind::failed, code);
        out.inApp_ = true;
        return out;
    }
    static StepPhase running() { return StepPhase(Kind::running); }
    static StepPhase signingIn() { return StepPhase(Kind::signingIn); }
    static StepPhase codeRefused() { return StepPhase(Kind::codeRefused); }
    static StepPhase confirming() { return StepPhase(Kind::confirming); }
    static StepPhase unconfirmed() { return StepPhase(Kind::unconfirmed); }

    Kind kind() const { return kind_; }
    int code() const { return code_; }
    // The step ran inside the application, not in Terminal.
    bool inApp() const { return inApp_; }
    bool is(Kind k) const { return kind_ == k; }

    bool operator==(const StepPhase&) const = default;

private:
    explicit StepPhase(Kind kind, int code = 0) : kind_(kind), code_(kind == Kind::failed ? code : 0) {}
    Kind kind_;
    int code_;
    bool inApp_ = false;
};

std::string_view name(StepPhase::Kind kind);

// What the panel and the first-run window know of the steps: which providers were skipped, every step's
// phase, and whether a recheck ask awaits the agents' answer (and for over 10 s).
struct StepFacts {
    std::set<std::string> skipped;
    std::map<std::string, StepPhase> phases;
    bool asking = false;
    bool askingLong = false;
    bool operator==(const StepFacts&) const = default;
};

// The https addresses of the providers' own install scripts, which the built-in install steps fetch.
struct InstallScripts {
    std::string claude = "https://claude.ai/install.sh";
    std::string codex = "https://github.com/openai/codex/releases/latest/download/install.sh";
    std::string hermes = "https://raw.githubusercontent.com/NousResearch/hermes-agent/main/scripts/install.sh";
};

// The step a provider needs for its status, from the agents' own steps or the built-in ones; none when
// it needs none or none is known.
std::optional<SetupStep> setupStep(const ConnectState::Bot& bot, BotStatus status,
                                   const InstallScripts& scripts = InstallScripts());

// "Signing in to <name> …", "Installing <name> …" or "Setting up <name> …" by what the step did, for its
// non-zero exit code (124 took too long, 127 not found).
std::string stepOutcomeText(std::string_view name, int code, SetupStep::Kind kind);
// The technical lines of a failed Terminal step: what the code means and, with a step, its command.
std::string terminalFailureText(int code, const std::optional<SetupStep>& step);
// The same for a failed phase, in the words of where the step ran: Terminal, or a sign-in inside the app.
std::string stepFailureText(const StepPhase& phase, const std::optional<SetupStep>& step);
// Whether a problem text says nothing by itself: a vague word or a lone code such as ENOENT or HTTP_500.
bool isBareErrorCode(std::string_view text);
// The sentence to show for a provider's raw problem text: none for none or blank, the text itself when it
// reads as a sentence, else the sentence of its class naming `name`.
std::optional<std::string> providerProblemText(const std::optional<std::string>& text, std::string_view name);

}  // namespace velto::connect
