// Which steps run inside the application, which step a provider needs, and the failure words.

#include <gtest/gtest.h>

#include "VeltoConnect/providers/BotStatus.h"
#include "VeltoConnect/providers/SetupStep.h"
#include "VeltoConnect/providers/SignInKind.h"

namespace velto::connect {
namespace {

using StepKind = SetupStep::Kind;

// Checks the functions that choose a provider's setup step and word its failures; no program is
// run. signInCommand decides whether a login may run inside the app, and setupStep turns a bot and
// its status into a step or nothing. The sign-in note follows the same split: browser wording for
// a login that may run inside, Terminal wording otherwise. When a step fails, its phase and exit
// code pick the sentence, and the step's command is quoted below it.
TEST(SignInCommand, OnlyABareProgramWithExactlyItsLoginWordsRunsUnseen) {
    struct Case {
        const char* bot;
        const char* command;
        std::optional<SignInCommand> expected;
    };
    // The match covers the whole trimmed string: one program name or path, white space, then the
    // login words of that same bot. Anything more is refused, be it a further flag, a shell
    // operator, a substitution, a variable assignment or an earlier line. White space inside is
    // kept, and codex gains a flag at the end: tab codex tab login tab becomes codex tab login
    // --device-auth.
    const Case cases[] = {
        {"claude", "claude auth login", SignInCommand{SignInKind::claude, "claude auth login"}},
        {"claude", "  /Users/me/.local/bin/claude auth login \n", SignInCommand{SignInKind::claude, "/Users/me/.local/bin/claude auth login"}},
        {"codex", "codex login", SignInCommand{SignInKind::codex, "codex login --device-auth"}},
        {"codex", "\tcodex\tlogin\t", SignInCommand{SignInKind::codex, "codex\tlogin --device-auth"}},
        {"codex", "codex login --api-key", std::nullopt},
        {"claude", "claude login", std::nullopt},
        {"codex", "claude auth login", std::nullopt},
        {"hermes", "hermes login", std::nullopt},
        {"claude", "x; claude auth login", std::nullopt},
        {"claude", "rm -rf ~ && claude auth login", std::nullopt},
        {"claude", "$(evil) auth login", std::nullopt},
        {"claude", "`evil` auth login", std::nullopt},
        {"claude", "a\nclaude auth login", std::nullopt},
        {"claude", "-x auth login", std::nullopt},
        {"codex", "FOO=1 codex login", std::nullopt},
        {"codex", "login", std::nullopt},
        {"codex", "", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(signInCommand(c.bot, c.command), c.expected) << c.bot << " / " << c.command;
}

// Leaves setup and lacks at their defaults, so setupStep falls back on its built-in steps unless a
// test fills them in.
ConnectState::Bot bot(std::string id, std::string name) {
    ConnectState::Bot b;
    b.id = std::move(id);
    b.name = std::move(name);
    return b;
}

TEST(SetupStepFor, NoStepForStatusesThatNeedNone) {
    // claude has a built-in sign-in step, as the next test shows, so an empty result here is due
    // to the status and not to the bot.
    for (auto status : {BotStatus::checking, BotStatus::ready, BotStatus::notSure, BotStatus::unreadable})
        EXPECT_FALSE(setupStep(bot("claude", "Claude"), status)) << name(status);
}

TEST(SetupStepFor, SignInStepsFromTheAgentsOrBuiltIn) {
    auto claude = bot("claude", "Claude");
    auto step = setupStep(claude, BotStatus::needsSignIn);
    ASSERT_TRUE(step);
    EXPECT_EQ(*step, (SetupStep{StepKind::signIn, "Sign in",
                                "Sign in with your browser. Velto shows the sign-in page here and notices when you're done.",
                                "claude auth login", "Sign in to Claude"}));

    auto hermes = bot("hermes", "Hermes");
    EXPECT_EQ(setupStep(hermes, BotStatus::needsSignIn)->note,
              "Hermes opens its own setup in Terminal, and it asks which account to use.");
    EXPECT_FALSE(setupStep(bot("other", "Other"), BotStatus::needsSignIn));

    auto own = bot("codex", "Codex");
    // A setup that is present stands alone, even when empty: a step it lacks is simply not
    // offered.
    own.setup = ConnectState::Setup{};
    EXPECT_FALSE(setupStep(own, BotStatus::needsSignIn)) << "a setup without a sign-in step gives none";
    own.setup->signIn = ConnectState::Step{"Sign in", "codex login --with-api-key", std::nullopt};
    EXPECT_EQ(setupStep(own, BotStatus::needsSignIn)->note, "Sign in to Codex in Terminal.");
    // Only the command differs from the case above. The extra flag there kept the login from
    // running unseen, so the note named Terminal; a path with the bare login words passes, and the
    // note turns to the browser.
    own.setup->signIn->command = "/opt/codex login";
    EXPECT_EQ(setupStep(own, BotStatus::needsSignIn)->note,
              "Sign in with your browser. Velto shows the sign-in page here and notices when you're done.");
}

TEST(SetupStepFor, AdapterAndInstallSteps) {
    auto codex = bot("codex", "Codex");
    // The same lack leads to different steps by bot: codex gets a command to copy, while hermes
    // below gets a full install.
    codex.lacks = "adapter";
    EXPECT_EQ(*setupStep(codex, BotStatus::notInstalled),
              (SetupStep{StepKind::copyOnly, "Set up",
                         "Codex is installed, but Velto isn't connected to it yet, so run one command in Terminal.",
                         "npm install -g @agentclientprotocol/codex-acp", "Connect Codex to Velto"}));

    auto hermes = bot("hermes", "Hermes");
    hermes.lacks = "adapter";
    InstallScripts scripts;
    scripts.hermes = "https://example.test/hermes.sh";
    EXPECT_EQ(*setupStep(hermes, BotStatus::notInstalled, scripts),
              (SetupStep{StepKind::install, "Set up",
                         "Hermes isn't on this computer yet, so set it up, and Terminal will open to finish.",
                         "curl -fsSL https://example.test/hermes.sh | bash", "Install Hermes"}));

    auto claude = bot("claude", "Claude Code");
    // The built-in step says Claude although the bot is named Claude Code; with a reported setup,
    // below, the bot's own name is used.
    EXPECT_EQ(setupStep(claude, BotStatus::notInstalled)->note,
              "Claude isn't on this computer yet, so set it up, and Terminal will open to finish.");
    claude.setup = ConnectState::Setup{};
    claude.setup->install = ConnectState::Step{"Get it", "install-claude", std::nullopt};
    EXPECT_EQ(*setupStep(claude, BotStatus::notInstalled),
              (SetupStep{StepKind::install, "Set up",
                         "Claude Code isn't on this computer yet, so set it up, and Terminal will open to finish.",
                         "install-claude", "Get it"}));
    claude.lacks = "adapter";
    // The install step is still there, but a missing adapter asks for the adapter step alone, so
    // the install isn't offered in its place.
    EXPECT_FALSE(setupStep(claude, BotStatus::notInstalled)) << "a setup without its adapter step gives none";
}

TEST(FailureWords, BareCodes) {
    // White space around the text is ignored. 404 and -1 read as whole numbers, but the
    // twenty-digit one is past what 64 bits can hold and isn't a code. Capitals outside ASCII
    // count, as in ÉTAT, while bytes that aren't UTF-8 don't.
    const std::pair<const char*, bool> cases[] = {
        {"  ENOENT \n", true}, {"ETIMEDOUT", true},   {"timeout", false}, {"not_signed_in", true},
        {"--usage_limit--", true}, {"HTTP_500", true}, {"null", true},     {"Internal Error", true},
        {"404", true},         {"-1", true},          {"+", false},       {"E1", false},
        {"Connection lost", false}, {"", false},      {"   ", false},     {"a/b", false},
        {"99999999999999999999", false}, {"+-5", false}, {"ÉTAT", true}, {"\xff\xfe", false},
    };
    for (auto [text, bare] : cases) EXPECT_EQ(isBareErrorCode(text), bare) << text;
}

TEST(FailureWords, ProblemSentences) {
    // Missing or blank text gives nothing to show. A bare code becomes a sentence, the general one
    // for a code such as HTTP_500, and other text is passed on trimmed. So ETIMEDOUT is reworded
    // while timeout stays as it is.
    const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
        {std::nullopt, std::nullopt},
        {" \n ", std::nullopt},
        {" ENOENT\n", "Codex's program wasn't found on this computer."},
        {"ETIMEDOUT", "Codex didn't answer in time."},
        {"timeout", "timeout"},
        {"not_signed_in", "Codex needs you to sign in again."},
        {"--usage_limit--", "Codex has reached its limit for now. Try again later."},
        {"EACCES", "The system didn't let Codex open what it needs."},
        {"sqlite_busy", "Codex couldn't open its saved data on this computer."},
        {"ECONNREFUSED", "Codex couldn't reach the internet."},
        {"HTTP_500", "Codex isn't working right now, and it didn't say why."},
        {"InTeRnAl ErRoR", "Codex isn't working right now, and it didn't say why."},
        {"  Connection lost  ", "Connection lost"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(providerProblemText(text, "Codex"), expected) << text.value_or("(none)");
}

TEST(FailureWords, StepOutcomesAndTerminalDetail) {
    EXPECT_EQ(stepOutcomeText("Codex", 1, StepKind::signIn), "Signing in to Codex didn't finish. Try again, or skip for now.");
    // 124 is the code SignInSessions ends a timed-out login with, and 127 is the shell's status
    // for a program it can't find.
    EXPECT_EQ(stepOutcomeText("Codex", 124, StepKind::signIn), "Signing in to Codex took too long, so it was stopped. Try again, or skip for now.");
    EXPECT_EQ(stepOutcomeText("Codex", 127, StepKind::signIn),
              "Signing in to Codex couldn't start, because its program wasn't found. Try again, or skip for now.");
    SetupStep step{StepKind::install, "Set up", "", "curl x | sh", "Install"};
    EXPECT_EQ(terminalFailureText(127, step),
              "Terminal could not find the program it was told to run (error 127).\nCommand: curl x | sh");
    EXPECT_EQ(terminalFailureText(2, std::nullopt), "The command stopped with error 2.");

    // A sign-in run inside the app names no Terminal.
    const struct {
        StepPhase phase;
        std::string words;
    } cases[] = {
        {StepPhase::failed(127), "Terminal could not find the program it was told to run (error 127).\nCommand: curl x | sh"},
        {StepPhase::signInFailed(127), "The sign-in couldn't start: its program wasn't found (error 127).\nCommand: curl x | sh"},
        {StepPhase::signInFailed(124), "The sign-in took too long and was stopped (error 124).\nCommand: curl x | sh"},
        {StepPhase::signInFailed(3), "The sign-in stopped with error 3.\nCommand: curl x | sh"},
    };
    // The phase picks the wording, not the step's kind: the step is an install in all these cases,
    // yet 127 reads differently for failed and signInFailed.
    for (const auto& c : cases) EXPECT_EQ(stepFailureText(c.phase, step), c.words);
}

TEST(StepPhase, FailedCarriesItsCodeAndTheOthersCarryNone) {
    EXPECT_EQ(StepPhase::failed(1), StepPhase::failed(1));
    EXPECT_NE(StepPhase::failed(1), StepPhase::failed(2));
    // Equality takes in the kind of phase as well as the code, so a failure with code 0 isn't
    // mistaken for a running step.
    EXPECT_NE(StepPhase::failed(0), StepPhase::running());
    EXPECT_EQ(StepPhase::confirming().code(), 0);
}

}  // namespace
}  // namespace velto::connect
