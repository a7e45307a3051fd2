// The sentence under a provider's line.

#include <gtest/gtest.h>

#include "VeltoConnect/providers/BotLine.h"

namespace velto::connect {
namespace {

// Sets only the id, name and status, so every other field keeps its default and a case differs
// from this line only by what its own lambda changes.
BotLine lineOf(BotStatus status) {
    BotLine l;
    l.id = "codex";
    l.name = "Codex";
    l.status = status;
    return l;
}

// The table pins which fact wins when a line carries several. Unused and checking lines stay
// silent even with a detail set, a skipped line says so even while its step is running, and a
// ready line drops the skipped note altogether.
TEST(BotLineAdvice, ByStatusSkipPhaseStepAndProblem) {
    // The failure sentences follow the step: this one gives "Signing in to Codex ...", the install
    // step below gives "Installing Codex ...".
    const SetupStep step{SetupStep::Kind::signIn, "Sign in", "Sign in with Terminal and your browser.", "codex login", "Sign in to Codex"};
    const SetupStep install{SetupStep::Kind::install, "Set up", "Codex isn't on this computer yet.", "curl x | sh", "Install Codex"};
    struct Case {
        const char* what;
        BotLine line;
        std::optional<std::string> advice;
    };
    // Each case gets its own copy, changed and returned by value, so no case can leak a field into
    // the next.
    auto with = [&](BotStatus status, auto change) {
        BotLine l = lineOf(status);
        change(l);
        return l;
    };
    // A detail is trimmed and translated before it is shown: " ENOENT\n" becomes the sentence
    // about the missing program, while "  " counts as no problem and gives no advice. The exit
    // status picks the failure wording: 127 means the program wasn't found, 124 that it ran out of
    // time, and 1 gets the general "didn't finish".
    const Case cases[] = {
        {"unused", with(BotStatus::needsSignIn, [](BotLine& l) { l.unused = true; l.detail = "ENOENT"; }), std::nullopt},
        {"checking", with(BotStatus::checking, [](BotLine& l) { l.detail = "ENOENT"; }), std::nullopt},
        {"ready with a bare code", with(BotStatus::ready, [](BotLine& l) { l.detail = " ENOENT\n"; }),
         "Codex's program wasn't found on this computer."},
        {"ready with a blank problem", with(BotStatus::ready, [](BotLine& l) { l.detail = "  "; }), std::nullopt},
        {"ready, skipped", with(BotStatus::ready, [](BotLine& l) { l.skipped = true; }), std::nullopt},
        {"skipped", with(BotStatus::needsSignIn, [&](BotLine& l) { l.skipped = true; l.step = step; l.phase = StepPhase::running(); }),
         "Skipped for now"},
        {"failed 1", with(BotStatus::needsSignIn, [&](BotLine& l) { l.step = step; l.phase = StepPhase::failed(1); }),
         "Signing in to Codex didn't finish. Try again, or skip for now."},
        {"failed 127", with(BotStatus::needsSignIn, [&](BotLine& l) { l.step = step; l.phase = StepPhase::failed(127); }),
         "Signing in to Codex couldn't start, because its program wasn't found. Try again, or skip for now."},
        {"install failed 124", with(BotStatus::notInstalled, [&](BotLine& l) { l.step = install; l.phase = StepPhase::failed(124); }),
         "Installing Codex took too long, so it was stopped. Try again, or skip for now."},
        {"install failed 127", with(BotStatus::notInstalled, [&](BotLine& l) { l.step = install; l.phase = StepPhase::failed(127); }),
         "Installing Codex couldn't start, because its program wasn't found. Try again, or skip for now."},
        {"running", with(BotStatus::needsSignIn, [&](BotLine& l) { l.phase = StepPhase::running(); }), "Waiting for Terminal to finish"},
        {"signing in", with(BotStatus::needsSignIn, [&](BotLine& l) { l.step = step; l.phase = StepPhase::signingIn(); }), std::nullopt},
        {"code refused", with(BotStatus::needsSignIn, [&](BotLine& l) { l.phase = StepPhase::codeRefused(); }),
         "That code wasn't accepted. Try again, or skip for now."},
        {"confirming", with(BotStatus::notInstalled, [&](BotLine& l) { l.phase = StepPhase::confirming(); }), "Checking Codex again"},
        {"unconfirmed", with(BotStatus::notInstalled, [&](BotLine& l) { l.phase = StepPhase::unconfirmed(); }),
         "We couldn't confirm Codex yet. Try again or skip for now."},
        {"a step's note", with(BotStatus::needsSignIn, [&](BotLine& l) { l.step = step; l.detail = "unauthorized"; }),
         "Sign in with Terminal and your browser."},
        {"no step, a problem", with(BotStatus::unreadable, [](BotLine& l) { l.detail = "not_signed_in"; }),
         "Codex needs you to sign in again."},
        {"nothing to say", lineOf(BotStatus::notSure), std::nullopt},
    };
    // EXPECT lets the loop go on after a mismatch, and the label tells which row failed.
    for (const Case& c : cases) EXPECT_EQ(c.line.advice(), c.advice) << c.what;
}

}  // namespace
}  // namespace velto::connect
