/*
 * Plans, carries out and words the repair of the agents' background jobs. The plan's constructor
 * sorts the problems found by jobProblems into agents to repair and agents whose job belongs to
 * another copy. The heal run works through the first group, reads the jobs again until they show
 * no problem, and words the result from the plan's cause; CopyNotice turns the second group into a
 * question. A repair can also be asked for as text: parseHealAsk reads which agents are meant, and
 * resultJSON writes the answer.
 */
#include "VeltoConnect/agents/HealPlan.h"

#include <algorithm>

#include <asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoConnect/connect/IsoDate.h"

namespace velto::connect {

namespace {

constexpr std::size_t longestStamp = 40;

using Kind = JobProblem::Kind;

std::string joined(const std::vector<std::string>& lines, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += separator;
        out += lines[i];
    }
    return out;
}

std::string wordsOf(const std::vector<JobProblem>& problems) {
    std::vector<std::string> words;
    for (const JobProblem& p : problems) words.push_back(p.words());
    return joined(words, "; ");
}

bool any(const std::vector<JobProblem>& problems, std::initializer_list<Kind> kinds) {
    return std::any_of(problems.begin(), problems.end(), [&](const JobProblem& p) {
        return std::find(kinds.begin(), kinds.end(), p.kind) != kinds.end();
    });
}

// True for an empty list, which happens when an agent was asked for but shows no problem.
bool every(const std::vector<JobProblem>& problems, std::initializer_list<Kind> kinds) {
    return std::all_of(problems.begin(), problems.end(), [&](const JobProblem& p) {
        return std::find(kinds.begin(), kinds.end(), p.kind) != kinds.end();
    });
}

}  // namespace

HealPlan::HealPlan(const AgentProblems& problems, const AgentLabels& labels, const AgentSet& enabled, const AgentSet& asked,
                   const AgentSet& thisCopy) {
    std::vector<JobProblem> collected;
    for (ConnectAgent agent : allAgents) {
        auto found = problems.find(agent);
        auto label = labels.find(agent);
        // Without both a reading and a label the agent enters neither group, since its job could
        // be neither judged nor named.
        if (found == problems.end() || label == labels.end()) continue;
        const bool wasAsked = asked.contains(agent);
        const bool handedOver = thisCopy.contains(agent);

        std::vector<JobProblem> kept, other;
        for (const JobProblem& p : found->second) {
            // A job the service manager doesn't have matters only when the agent's registration says it should.
            if (p.kind == Kind::notLoaded && !enabled.contains(agent)) continue;
            kept.push_back(p);
            if (p.kind == Kind::otherBundle) other.push_back(p);
        }

        // One problem of another copy is enough to hold the whole agent back for the user's
        // decision, whatever else is wrong with it. Having been asked for, or handed to this copy,
        // lifts that.
        if (other.empty() || wasAsked || handedOver) {
            // A healthy agent is still reset when it was asked for by name.
            if (kept.empty() && !wasAsked) continue;
            agents.push_back(agent);
            // Handing the agent over has settled whose job it is, so that problem must not choose
            // the cause below. The details still list it.
            for (const JobProblem& p : kept)
                if (!(handedOver && p.kind == Kind::otherBundle)) collected.push_back(p);
            details.push_back(label->second + ": " + (kept.empty() ? std::string("reset when asked") : wordsOf(kept)));
        } else {
            foreign.push_back(agent);
            // The question can name one place only, so the first known application path stays,
            // even when a later agent's job points elsewhere.
            if (!foreignApp)
                for (const JobProblem& p : other)
                    if (p.app) {
                        foreignApp = p.app;
                        break;
                    }
            foreignDetails.push_back(label->second + ": " + wordsOf(other));
        }
    }
    // Leaves the cause empty, so outcome gives no sentence. The other copy's agents may still be
    // filled in for CopyNotice.
    if (agents.empty()) return;

    // The first match wins and speaks for all the agents together: with one job not loaded and the
    // other in the penalty box, the sentence says they "had stopped starting".
    if (any(collected, {Kind::otherBundle}))
        cause = "were set up by another copy of the app";
    else if (any(collected, {Kind::spawnFailed, Kind::penaltyBox, Kind::configError}))
        cause = "had stopped starting";
    else if (any(collected, {Kind::earlierCopy}))
        cause = "ran from the version before this update";
    else if (any(collected, {Kind::notLoaded}))
        cause = "weren't running";
    else
        cause = "didn't answer a restart";
    // An ask rules this out even when the jobs were merely not loaded.
    onlyMissing = asked.empty() && every(collected, {Kind::notLoaded});
    routine = every(collected, {Kind::earlierCopy, Kind::notLoaded});
}

std::optional<std::string> HealPlan::outcome(bool ok) const {
    if (!cause) return std::nullopt;
    return "Velto Connect's background jobs " + *cause +
           (ok ? ", so they were switched off and registered again, and they are running."
               : ", and registering them again didn't bring them back: check their services with systemctl --user status.");
}

// The parameters are taken by value because the coroutine keeps them across its suspensions, when
// a caller's own objects could be gone.
asio::awaitable<std::optional<HealNote>> heal(HealPlan plan, ConnectIdentity identity, AgentLabels labels, JobTools tools,
                                              double within) {
    if (plan.agents.empty()) co_return std::nullopt;
    bool failed = false;
    for (ConnectAgent agent : plan.agents) {
        auto label = labels.find(agent);
        if (label == labels.end()) continue;
        auto bootingOut = tools.bootOut(label->second);
        // The old job is stopped before its registration is dropped, and that is dropped before
        // the new one is made, so the new registration doesn't meet the old job.
        co_await std::move(bootingOut);
        co_await tools.switchOff(agent);
        const bool registered = co_await tools.registerAgain(agent);
        // The remaining agents are still repaired after a failure, but the health check below is
        // skipped and the note reports no success.
        if (!registered) failed = true;
    }
    bool ok = false;
    if (!failed) {
        // The first reading comes before any pause, so even a limit of 0 checks once. A limit of 3
        // allows four readings with three pauses; the time the readings themselves take isn't
        // counted.
        for (double waited = 0;; waited += 1) {
            auto reading = jobProblems(identity, labels, tools.read);
            const AgentProblems now = co_await std::move(reading);
            ok = std::all_of(plan.agents.begin(), plan.agents.end(), [&](ConnectAgent agent) {
                auto found = now.find(agent);
                // An agent absent from the reading counts as not healthy; only an entry with an
                // empty problem list will do.
                return found != now.end() && found->second.empty();
            });
            if (ok || waited >= within) break;
            co_await tools.wait(1);
        }
    }
    auto sentence = plan.outcome(ok);
    if (!sentence) co_return std::nullopt;
    co_return HealNote{std::move(*sentence), joined(plan.details, "\n"), ok, plan.routine};
}

std::optional<CopyNotice> CopyNotice::of(const HealPlan& plan, std::string_view home) {
    if (plan.foreign.empty()) return std::nullopt;
    std::string sentence = "Another copy of Velto Connect";
    // Trailing slashes must go from the home path first: with "/home/u/" the shortening would look
    // for its separator one character too late.
    if (plan.foreignApp) sentence += " at " + homeShortened(*plan.foreignApp, withoutTrailingSlashes(home));
    sentence += " set up the background jobs. Use this copy instead?";
    return CopyNotice{std::move(sentence), AgentSet(plan.foreign.begin(), plan.foreign.end()),
                      joined(plan.foreignDetails, "\n")};
}

std::string homeShortened(std::string_view path, std::string_view home) {
    // The slash test keeps sibling folders apart: with the home "/home/u", "/home/u/V.app" becomes
    // "~/V.app" while "/home/u2/V.app" stays whole.
    if (path == home || (path.size() > home.size() && path.starts_with(home) && path[home.size()] == '/'))
        return "~" + std::string(path.substr(home.size()));
    return std::string(path);
}

std::optional<HealAsk> parseHealAsk(std::string_view text, const AgentLabels& labels) {
    namespace json = platform::json;
    auto ask = json::decodeWith<std::optional<HealAsk>>(text, [&](const json::Obj& o) -> std::optional<HealAsk> {
        auto at = o.find("at");
        if (!at || !at->isString()) return std::nullopt;
        std::string stamp(at->stringView());
        // Length is counted in characters as a reader sees them, not bytes, so 40 accented letters
        // still pass.
        if (stamp.empty() || platform::graphemeCount(stamp) > longestStamp) return std::nullopt;
        AgentSet agents;
        auto label = o.find("label");
        // A label that is text but matches no agent leaves the set empty. A label of another type
        // is treated like a missing one and means both agents.
        if (label && label->isString()) {
            for (const auto& [agent, agentLabel] : labels)
                if (agentLabel == label->stringView()) agents.insert(agent);
        } else {
            agents.insert(allAgents.begin(), allAgents.end());
        }
        // Must be read before the stamp is moved into the result.
        auto moment = isoDate(stamp);
        return HealAsk{std::move(stamp), moment, std::move(agents)};
    });
    // Text that couldn't be decoded ends here; an ask turned down inside the function above is
    // already an empty value and is passed on as such.
    if (!ask) return std::nullopt;
    return std::move(ask.value());
}

std::string HealNote::resultJSON(std::string_view at, const std::optional<HealNote>& note,
                                 const std::optional<std::string>& refusal) {
    nlohmann::json out;
    out["at"] = std::string(at);
    // A refusal outranks a note, and having neither means there was nothing to repair.
    if (refusal) {
        out["ok"] = false;
        out["sentence"] = "Velto Connect won't register its background jobs from here: " + *refusal + ".";
    } else if (note) {
        out["ok"] = note->ok;
        out["sentence"] = note->sentence;
        out["details"] = note->details;
    } else {
        out["ok"] = true;
        out["sentence"] = "Velto Connect's background jobs are fine.";
    }
    return platform::json::escapeSlashes(platform::json::text(out));
}

}  // namespace velto::connect
