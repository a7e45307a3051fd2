/*
 * Turns hub test results into sentences a user can act on. A single check becomes a PlainProblem,
 * built from the check's own text where it has some and from a sentence picked by level and code
 * where it doesn't. The verdict sorts the online computers into failed, ready and remaining, in
 * that order, and returns at the first group that settles the answer. It fills its detail through
 * the same per-check conversion, so a check reads alike in both places.
 */
#include "VeltoKit/bots/BotTestVerdict.h"

#include <algorithm>
#include <vector>

#include "Platform/foundation/TextSearch.h"
#include "VeltoKit/problems/ProblemText.h"

namespace velto::kit {

namespace {

// The info level is handled before the codes are looked at, so a passed "program" check can't come
// out as "isn't on this computer yet".
std::string checkSentence(const BotCheck& check, const std::string& b) {
    const std::string& code = check.code;
    const std::string& level = check.level;
    if (level == "info") {
        // A message with developer words or a slash, such as a file path, is swapped for the fixed
        // sentence.
        if (!ProblemText::hasDeveloperWords(check.message) && check.message.find('/') == std::string::npos)
            return check.message;
        return b + " passed this check.";
    }
    if (code == "program") return b + " isn't on this computer yet, so set it up to use it here.";
    if (code == "adapter") return "Velto can't talk to " + b + " on this computer yet, so it needs a one-time setup.";
    if (code == "version" || code == "engine") return "Velto couldn't tell which " + b + " version it uses here.";
    if (code == "model-too-old")
        return b + " here is too old for the model it's set to use, so update it on this computer.";
    if (code == "opens") return b + " didn't open a chat, so try again.";
    // The level decides here: an error means the bot is known to be signed out, while other levels
    // mean the sign-in couldn't be determined.
    if (code == "signed-in") {
        if (level == "error") return b + " isn't signed in on this computer, so sign in to use it here.";
        return "Velto couldn't tell whether " + b + " is signed in, so check again.";
    }
    if (code == "skills") return "Velto can't add skills to " + b + " here.";
    if (code == "tools") return b + " doesn't have Velto's tools yet, so add them on this computer.";
    return b + " has something to look at on this computer.";
}

// Codes without a usual step, "skills" among them, fall through to none. Keep the codes in line
// with checkSentence, whose sentences tell the user to do what the action offers.
std::optional<ProblemAction> usualAction(const BotCheck& check) {
    const std::string& code = check.code;
    if (check.level == "info") return std::nullopt;
    if (code == "program" || code == "adapter" || code == "model-too-old" || code == "tools") return ProblemAction::setUp;
    if (code == "signed-in") return check.level == "error" ? ProblemAction::signIn : ProblemAction::tryAgain;
    if (code == "version" || code == "engine" || code == "opens") return ProblemAction::tryAgain;
    return std::nullopt;
}

// The view borrows the string held by the optional, so it must not outlive the check it came from.
std::optional<std::string_view> asView(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return std::string_view(*text);
}

std::string named(const std::vector<const BotComputerTest*>& computers) {
    std::vector<std::string> names;
    names.reserve(computers.size());
    for (const auto* c : computers) names.push_back(c->machine);
    return platform::listWords(names);
}

}  // namespace

PlainProblem problem(const BotCheck& check, std::string_view bot) {
    const std::string b(bot);
    PlainProblem p;
    // Without a detail, message "A" and hint "B" give "A" and "B" on two lines.
    if (check.detail)
        p.detail = *check.detail;
    else
        p.detail = check.hint ? check.message + "\n" + *check.hint : check.message;
    const auto own = ProblemAction::fromWord(asView(check.action));
    // Empty words count as none. A check that brings its own words gets only its own action, even
    // when that is none, so a usual step is never paired with a sentence it wasn't written for.
    if (check.words && !check.words->empty()) {
        p.words = *check.words;
        p.action = own;
    } else {
        p.words = checkSentence(check, b);
        p.action = own ? own : usualAction(check);
    }
    return p;
}

BotTestVerdict verdict(const BotTests& tests, std::string_view botName) {
    const std::string b(botName);
    // Holds pointers into the caller's list, and skips offline computers even when their last test
    // failed.
    std::vector<const BotComputerTest*> online;
    for (const auto& c : tests.computers)
        if (c.online) online.push_back(&c);
    if (online.empty())
        return {BotTestVerdict::Result::notSure,
                "No computer with " + b + " is on right now, so there's nothing to test yet.", std::nullopt, std::nullopt};

    std::vector<const BotComputerTest*> failed;
    for (const auto* c : online)
        if (c->test && c->test->status == "fail") failed.push_back(c);
    if (!failed.empty()) {
        const BotComputerTest& first = *failed.front();
        const auto& checks = first.test->checks;
        // The sentence names every failed computer, but the detail explains only the first one:
        // its first error check, else its own problem text, else a fixed sentence.
        const auto error = std::find_if(checks.begin(), checks.end(), [](const BotCheck& c) { return c.level == "error"; });
        std::optional<std::string> detail;
        if (error != checks.end())
            detail = problem(*error, b).detail;
        else
            detail = first.problem.value_or("It can't run there.");
        return {BotTestVerdict::Result::fail,
                b + " can't run on " + named(failed) + " yet, so fix the item marked under it.", detail, std::nullopt};
    }

    std::vector<const BotComputerTest*> ready;
    for (const auto* c : online)
        if (c->test && (c->test->status == "pass" || c->test->status == "warn")) ready.push_back(c);
    // Two ready out of three online fails this test and goes on to name the third.
    if (ready.size() == online.size()) {
        for (const auto* c : ready) {
            const auto& checks = c->test->checks;
            // The first warning found, in computer and check order, is the only one mentioned, and
            // the result is still a pass.
            const auto warn = std::find_if(checks.begin(), checks.end(), [](const BotCheck& k) { return k.level == "warn"; });
            if (warn == checks.end()) continue;
            const PlainProblem p = problem(*warn, b);
            return {BotTestVerdict::Result::pass,
                    b + " is ready on " + named(ready) + ", with one thing to look at: " + p.words, p.detail, std::nullopt};
        }
        return {BotTestVerdict::Result::pass, b + " is ready on " + named(ready) + ".", std::nullopt, std::nullopt};
    }

    // Failures have already returned, so what remains has no test or a status other than pass,
    // warn and fail. Computers are compared by value, and equal ones have equal tests, so
    // duplicates land on the same side.
    std::vector<const BotComputerTest*> untested;
    for (const auto* c : online)
        if (std::none_of(ready.begin(), ready.end(), [&](const BotComputerTest* r) { return *r == *c; }))
            untested.push_back(c);
    return {BotTestVerdict::Result::notSure,
            named(untested) + " hasn't reported on " + b + " yet, so Velto can't say if it's ready.", std::nullopt,
            ProblemAction::tryAgain};
}

}  // namespace velto::kit
