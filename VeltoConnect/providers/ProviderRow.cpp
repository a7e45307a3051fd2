/*
 * Works out what a provider's row says from the agents' report, the local install run and the
 * user's choice. make first settles which copy is meant and stops early for a provider that isn't
 * used. It then adjusts the reported status, fills the row for that status, mostly through a
 * helper, and adds the caption last, because the caption depends on the stage chosen. The helpers
 * write into the same row, so a field they don't set keeps what make put there, such as the
 * command.
 */
#include "VeltoConnect/providers/ProviderRow.h"

#include <filesystem>

#include "VeltoConnect/providers/SetupStep.h"
#include "VeltoConnect/providers/SignInKind.h"

namespace velto::connect {

using std::string;
using OwnState = ConnectState::Own::State;

std::string_view name(ProviderStage stage) {
    switch (stage) {
        case ProviderStage::start: return "start";
        case ProviderStage::installing: return "installing";
        case ProviderStage::confirming: return "confirming";
        case ProviderStage::readying: return "readying";
        case ProviderStage::signIn: return "signIn";
        case ProviderStage::signingIn: return "signingIn";
        case ProviderStage::ready: return "ready";
        case ProviderStage::looking: return "looking";
        case ProviderStage::failed: return "failed";
        case ProviderStage::unsure: return "unsure";
        case ProviderStage::unused: return "unused";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new stage has no name.
    return "start";
}

// A new busy stage has to be added here by hand, or the copy picker and the use switch stay
// enabled during it.
bool isWorking(ProviderStage stage) {
    return stage == ProviderStage::installing || stage == ProviderStage::confirming || stage == ProviderStage::readying ||
           stage == ProviderStage::signingIn || stage == ProviderStage::looking;
}

namespace {

string blurbOf(std::string_view id) {
    if (id == "claude") return "Anthropic's assistant for code and writing.";
    if (id == "codex") return "OpenAI's assistant for code.";
    if (id == "hermes") return "An open assistant that works with many accounts.";
    return "";
}

// Leaves command and quiet alone, so a caller that doesn't want the command shown clears it
// itself.
void working(ProviderRow& row, ProviderStage stage, string doing) {
    row.stage = stage;
    row.line = "Setting up…";
    row.steps = ProviderRow::Steps{false, false};
    row.doing = std::move(doing);
}

// Sets no output: each caller takes the details from a different place and adds them after this
// call.
void failedRow(ProviderRow& row, string line) {
    row.stage = ProviderStage::failed;
    row.line = std::move(line);
    row.tone = Tone::bad;
    row.action = "Try again";
}

// The row when the agents couldn't tell: the problem in plain words, and a bare code in the details.
void unsureRow(ProviderRow& row, const BotLine& line, string fallback, std::optional<string> action) {
    row.stage = ProviderStage::unsure;
    // The fallback is used when the detail has no plain wording of its own.
    row.line = providerProblemText(line.detail, line.name).value_or(std::move(fallback));
    row.tone = Tone::attention;
    row.action = std::move(action);
    row.command.reset();
    if (line.detail && isBareErrorCode(*line.detail)) row.output = "What " + line.name + " said: " + *line.detail;
}

// Reaching sign-in means the program is there, so the first step shows as done throughout. The
// phase decides the rest: none offers the button, a phase in progress shows a busy row, and a
// failed, refused or unconfirmed one offers "Try again".
void signInRow(ProviderRow& row, const BotLine& line, const ProviderContext& context) {
    const string& who = line.name;
    row.steps = ProviderRow::Steps{true, true};
    row.command.reset();
    const string request = line.id == "hermes" ? "Choose which account it should use." : "Sign in with your " + who + " account.";
    // The own-copy words need both the choice and an own-copy record; with either one lacking, the
    // row says "Signed out."
    const string leadIn =
        context.choice == ProviderChoice::ownCopy && line.own ? "Velto's copy needs sign-in." : "Signed out.";
    auto attention = [&](string words, std::optional<string> action) {
        row.stage = ProviderStage::signIn;
        row.line = std::move(words);
        row.tone = Tone::attention;
        row.action = std::move(action);
    };
    auto busy = [&](std::optional<string> doing) {
        row.stage = ProviderStage::signingIn;
        row.line = string(ProviderRow::signingInLine);
        row.tone = Tone::faint;
        row.doing = std::move(doing);
    };
    if (!line.phase) {
        attention(leadIn + " " + request, "Sign in");
        // The words promise only a browser when signInCommand yields a value for this step. With
        // no step, or no value, they tell the user to expect a Terminal window first.
        const bool inApp = line.step && signInCommand(line.id, line.step->command);
        row.quiet = inApp ? "Your browser opens to the sign-in page. Come back here when you're done."
                          : "A Terminal window opens to finish signing in, then your browser. Come back here when you're done.";
        return;
    }
    switch (line.phase->kind()) {
        case StepPhase::Kind::failed:
            attention(stepOutcomeText(who, line.phase->code(), SetupStep::Kind::signIn), "Try again");
            row.output = stepFailureText(*line.phase, line.step);
            break;
        case StepPhase::Kind::running: busy("Waiting for the Terminal window to finish"); break;
        case StepPhase::Kind::signingIn: busy(std::nullopt); break;
        case StepPhase::Kind::codeRefused: attention("That code wasn't accepted.", "Try again"); break;
        case StepPhase::Kind::confirming: busy("Checking " + who + " again"); break;
        case StepPhase::Kind::unconfirmed: attention("We couldn't confirm " + who + " yet.", "Try again"); break;
    }
}

// The cases are tried in order: a lacking adapter, then Velto's own copy, then the install run
// kept by this application. The first two return, so a chosen own copy that is on record never
// reads run.
void notInstalledRow(ProviderRow& row, const BotLine& line, const std::optional<ProviderRun>& run, platform::Date now,
                     bool checking, const ProviderContext& context, bool existingKnown, bool ownPending) {
    const string& who = line.name;
    const bool installStep = line.step && line.step->kind == SetupStep::Kind::install;
    // A pending own copy or an install step means there is still something to fetch, so both pass
    // over this branch.
    if (line.lacks == "adapter" && !ownPending && !installStep) {
        // The wording of the detail is the only sign of failure here: with "couldn't" in it the
        // row offers "Try again", otherwise the work is shown as still going on. The match depends
        // on letter case and on the straight apostrophe, so a change of wording at the source
        // changes the stage.
        if (line.detail && line.detail->find("couldn't") != string::npos) {
            failedRow(row, "Couldn't finish setting up " + who + ". Try again.");
            row.output = line.detail;
        } else {
            working(row, ProviderStage::readying, "Getting " + who + " ready to work with Velto");
            row.quiet = "This takes a minute.";
            row.command.reset();
        }
        return;
    }
    if (context.choice == ProviderChoice::ownCopy && line.own) {
        row.command.reset();
        switch (line.own->state) {
            case OwnState::none:
                // The state can still be none just after the user asked, so a recent ask already
                // shows as installing. Without one, the same state offers the button.
                if (context.ownAsked) {
                    working(row, ProviderStage::installing, "Getting " + who + " for Velto");
                } else {
                    row.stage = ProviderStage::start;
                    row.action = "Set up";
                    if (existingKnown) row.line = "Velto's own copy isn't set up yet.";
                }
                break;
            case OwnState::installing: working(row, ProviderStage::installing, "Getting " + who + " for Velto"); break;
            // The own copy is ready while the status still says not installed, so the row waits
            // for the status to catch up.
            case OwnState::ready: working(row, ProviderStage::confirming, "Checking that " + who + " is ready"); break;
            case OwnState::failed:
                failedRow(row, "Couldn't get " + who + " for Velto. Check your internet and try again.");
                row.output = line.own->why;
                break;
        }
        return;
    }
    // With no run, an install step only adds the button; the stage start and the words "Not yet"
    // stay as make set them.
    if (!run) {
        if (installStep)
            row.action = "Set up";
        else
            unsureRow(row, line, "Velto doesn't know how to set up " + who + " here.", std::nullopt);
        return;
    }
    switch (run->kind) {
        case ProviderRun::Kind::finished:
            // An installer that finished doesn't prove that the program can be found, so the
            // agents get some time. A difference of 5 still reads as confirming; one of 12 reads
            // as failed, unless a check is under way.
            if (checking || (now - run->at).count() < 12)
                working(row, ProviderStage::confirming, "Checking that " + who + " is on this computer");
            else
                failedRow(row, "We couldn't confirm " + who + " yet. Try again.");
            break;
        case ProviderRun::Kind::failed:
            failedRow(row, "Couldn't download " + who + ". Check your internet and try again.");
            if (!run->output.empty()) row.output = run->output;
            break;
        case ProviderRun::Kind::installing: {
            // For codex the words end in "from OpenAI"; an id without a known maker just leaves
            // that part out.
            auto by = ProviderRow::maker(line.id);
            working(row, ProviderStage::installing, "Downloading " + who + (by ? " from " + *by : string()));
            if (line.id == "hermes")
                row.quiet = "It takes a few minutes. The desktop asks nothing here.";
            break;
        }
    }
}

}  // namespace

std::optional<string> ProviderRow::maker(std::string_view id) {
    if (id == "claude") return "Anthropic";
    if (id == "codex") return "OpenAI";
    if (id == "hermes") return "Nous Research";
    return std::nullopt;
}

// False in one case only: a home record without an own-copy record. make then forces the
// computer's copy and fills in used. A line with neither record still offers the choice.
bool ProviderRow::offersOwnCopy(const std::optional<ConnectState::Own>& own, const std::optional<ConnectState::Home>& home) {
    return own.has_value() || !home.has_value();
}

bool ProviderRow::anyReady(const std::vector<ProviderRow>& rows) {
    return std::any_of(rows.begin(), rows.end(), [](const ProviderRow& r) { return r.stage == ProviderStage::ready; });
}

ProviderRow ProviderRow::make(const BotLine& line, const std::optional<ProviderRun>& run, platform::Date now,
                              bool checking, const ProviderContext& context) {
    ProviderRow row;
    row.id = line.id;
    row.name = line.name;
    row.blurb = blurbOf(line.id);
    row.line = "Not yet";
    row.choice = context.choice;
    row.cleanChoice = offersOwnCopy(line.own, line.home);
    // The command of a sign-in step is left out. Later branches clear the others where there is
    // nothing to run by hand.
    if (line.step && line.step->kind != SetupStep::Kind::signIn) row.command = line.step->command;

    bool notUsed = false;
    if (!row.cleanChoice) {
        row.choice = ProviderChoice::computer;
        // The context can still name the own copy although this provider has none to offer. That
        // counts as not used whatever the switch says; switchedOff decides only when the
        // computer's copy is chosen.
        if (context.choice != ProviderChoice::computer) {
            row.used = false;
            notUsed = true;
        } else {
            row.used = !line.switchedOff;
            notUsed = line.switchedOff;
        }
    }
    if (notUsed) {
        row.stage = ProviderStage::unused;
        row.line = "Not used";
        row.tone = Tone::faint;
        row.command.reset();
        row.caption = context.found ? context.found->caption() : "Turn it on to use the " + line.name + " on this computer.";
        return row;
    }

    BotStatus s = line.status;
    // While the agents are still looking, a run that is going on or finished tells more than
    // "Looking for", so it is shown by way of notInstalled. A failed run isn't included: the row
    // reads as looking until the status changes.
    if (s == BotStatus::checking && run &&
        (run->kind == ProviderRun::Kind::finished || run->kind == ProviderRun::Kind::installing))
        s = BotStatus::notInstalled;
    // Taken before the status is replaced below, which would hide that a copy on the computer is
    // known. Example: the status is ready, the own copy is chosen but its state is none, and
    // nobody has asked for it. existingKnown is true, s becomes notInstalled, and the row ends at
    // start with "Or choose Existing" as its caption.
    const bool existingKnown = s == BotStatus::ready || s == BotStatus::needsSignIn || context.found.has_value();
    const bool ownPending = context.choice == ProviderChoice::ownCopy && line.own && line.own->state != OwnState::ready;
    // An own copy that isn't ready can't be the one reported as ready or signed out, so the row
    // shows that copy's set-up instead.
    if (ownPending && (s == BotStatus::ready || s == BotStatus::needsSignIn)) s = BotStatus::notInstalled;

    switch (s) {
        case BotStatus::checking:
            row.stage = ProviderStage::looking;
            row.line = "Looking for " + line.name + " on this computer…";
            break;
        case BotStatus::ready:
            row.stage = ProviderStage::ready;
            row.line = "Ready";
            row.tone = Tone::good;
            row.command.reset();
            break;
        case BotStatus::needsSignIn: signInRow(row, line, context); break;
        case BotStatus::notInstalled:
            notInstalledRow(row, line, run, now, checking, context, existingKnown, ownPending);
            break;
        // An unreadable answer gets the same fallback words but no button.
        case BotStatus::notSure:
        case BotStatus::unreadable:
            unsureRow(row, line, "Velto couldn't tell if " + line.name + " is ready.",
                      s == BotStatus::notSure ? std::optional<string>("Try again") : std::nullopt);
            break;
    }
    row.addCaption(line, context, existingKnown);
    return row;
}

// Goes by the row's own choice, which make may have forced to the computer's copy, and not by
// context.choice.
void ProviderRow::addCaption(const BotLine& line, const ProviderContext& context, bool existingKnown) {
    const bool shownFound = stage == ProviderStage::signIn || stage == ProviderStage::signingIn || stage == ProviderStage::ready;
    if (choice == ProviderChoice::computer) {
        if (context.found) {
            caption = context.found->caption();
            if (stage == ProviderStage::ready && context.terminal) {
                terminal = context.terminal;
                if (*context.terminal != TerminalState::works) {
                    // For a program at /opt/tools/codex this is /opt/tools. The text goes below
                    // output that is already there instead of replacing it.
                    const string folder = std::filesystem::path(context.found->path).parent_path().string();
                    const string text = "Terminal settings: " + folder + " is added to the list Terminal looks in.";
                    output = output ? *output + "\n" + text : text;
                }
            }
        } else if (shownFound) {
            caption = "Found on this computer";
        } else if (stage == ProviderStage::start || stage == ProviderStage::unsure) {
            caption = "Not found on this computer.";
        }
        return;
    }
    if (!line.own) {
        if (shownFound) caption = "Its settings and sign-in stay in Velto.";
        return;
    }
    // The row's other words already tell of an unfinished own copy, so a caption is added only at
    // the start, and only if a copy on the computer is known.
    if (line.own->state != OwnState::ready) {
        if (stage == ProviderStage::start && existingKnown) caption = "Or choose Existing to use the one already on this computer.";
        return;
    }
    caption = line.own->version ? "Using Velto's own copy · version " + *line.own->version : string("Using Velto's own copy");
}

}  // namespace velto::connect
