/*
 * Turns the hub's provider replies into structs and back into JSON, and works out what a screen
 * says about one provider on one computer. The read functions take a reply apart from the list
 * down to the single step, and the toJson functions build it up again under the same keys. A
 * ProviderRow pairs a provider with a copy of one of its computer entries, picked by
 * forThisComputer or on. The row's answers are computed on each call from that pair, mostly from
 * the installed and signedIn words, so nothing has to be refreshed when the pair changes.
 */
#include "VeltoKit/providers/Provider.h"

#include "Platform/foundation/Date.h"
#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include <algorithm>

#include "VeltoKit/foundation/TimeShown.h"

namespace velto::kit {

using platform::json::Obj;

ProviderStep ProviderStep::read(const Obj& o) {
    return ProviderStep{o.required<std::string>("title"), o.required<std::string>("command"), o.optional<std::string>("note")};
}

ProviderSteps ProviderSteps::read(const Obj& o) {
    return ProviderSteps{o.optional<ProviderStep>("install"), o.optional<ProviderStep>("signIn"),
                         o.optional<ProviderStep>("update")};
}

ProviderOnComputer ProviderOnComputer::read(const Obj& o) {
    // Values go to fields by position, so this order must follow the struct's. installed, signedIn
    // and canRun are neighbouring strings, and exchanging two of them would still compile while
    // mixing up what the row reports.
    return ProviderOnComputer{o.required<std::string>("machine"),   o.required<bool>("online"),
                              o.required<std::string>("installed"), o.required<std::string>("signedIn"),
                              o.required<std::string>("canRun"),    o.optional<std::string>("version"),
                              o.optional<std::string>("engine"),    o.optional<std::string>("status"),
                              o.optional<platform::Date>("checkedAt"), o.optional<std::string>("words"),
                              o.optional<std::string>("detail"),    o.optional<std::string>("action")};
}

Provider::ProviderLook Provider::ProviderLook::read(const Obj& o) {
    return ProviderLook{o.required<std::string>("symbol"), o.required<std::string>("color")};
}

Provider Provider::read(const Obj& o) {
    return Provider{o.required<std::string>("id"),
                    o.required<std::string>("name"),
                    o.required<std::string>("about"),
                    o.required<std::string>("copy"),
                    o.required<bool>("canKeepOwn"),
                    o.optional<std::string>("leftAlone"),
                    o.required<std::vector<std::string>>("bots"),
                    o.required<std::vector<ProviderOnComputer>>("computers"),
                    o.required<ProviderSteps>("steps"),
                    o.optional<ProviderLook>("look")};
}

// "own" on a provider that may not keep its own copy counts as linked, and so does any other word.
// The raw text stays in copy, so toJson writes back what was read.
ProviderCopy Provider::copyChoice() const { return canKeepOwn && copy == "own" ? ProviderCopy::own : ProviderCopy::linked; }

ProviderList ProviderList::read(const Obj& o) {
    return ProviderList{o.required<std::vector<Provider>>("providers"), o.optional<BotTestRan>("ran")};
}

using platform::json::Ordered;
using platform::json::putOptional;

Ordered ProviderStep::toJson() const {
    Ordered out{{"title", title}, {"command", command}};
    putOptional(out, "note", note);
    return out;
}

Ordered ProviderSteps::toJson() const {
    // Starts as an object so that a provider with none of the three steps still writes one, which
    // Provider::read requires under "steps".
    Ordered out = Ordered::object();
    if (install) out["install"] = install->toJson();
    if (signIn) out["signIn"] = signIn->toJson();
    if (update) out["update"] = update->toJson();
    return out;
}

Ordered ProviderOnComputer::toJson() const {
    Ordered out{{"machine", machine}, {"online", online}, {"installed", installed}, {"signedIn", signedIn},
                {"canRun", canRun}};
    putOptional(out, "version", version);
    putOptional(out, "engine", engine);
    putOptional(out, "status", status);
    if (checkedAt) out["checkedAt"] = platform::iso8601::writeMillis(*checkedAt);
    putOptional(out, "words", words);
    putOptional(out, "detail", detail);
    putOptional(out, "action", action);
    return out;
}

Ordered Provider::ProviderLook::toJson() const { return Ordered{{"symbol", symbol}, {"color", color}}; }

Ordered Provider::toJson() const {
    Ordered out{{"id", id}, {"name", name}, {"about", about}, {"copy", copy}, {"canKeepOwn", canKeepOwn}};
    // Put in here rather than at the end because keys keep the order they are added in, and
    // leftAlone belongs between canKeepOwn and bots.
    putOptional(out, "leftAlone", leftAlone);
    out["bots"] = bots;
    // An explicit array, so that a provider without computers still writes the list that read
    // requires.
    Ordered list = Ordered::array();
    for (const auto& c : computers) list.push_back(c.toJson());
    out["computers"] = std::move(list);
    out["steps"] = steps.toJson();
    if (look) out["look"] = look->toJson();
    return out;
}

Ordered ProviderList::toJson() const {
    Ordered list = Ordered::array();
    for (const auto& p : providers) list.push_back(p.toJson());
    Ordered out{{"providers", std::move(list)}};
    if (ran) out["ran"] = ran->toJson();
    return out;
}

std::optional<ProviderCopy> ProviderCopy::fromRaw(std::string_view raw) {
    if (raw == "linked") return ProviderCopy::linked;
    if (raw == "own") return ProviderCopy::own;
    return std::nullopt;
}

std::string_view ProviderCopy::rawValue() const { return value_ == linked ? "linked" : "own"; }

std::string_view ProviderCopy::label() const { return value_ == linked ? "Existing" : "Clean"; }

std::string_view ProviderCopy::says() const {
    if (value_ == linked)
        return "The one already set up on this computer, with its sign-in, connectors and skills. Velto's skills and "
               "tools are added on top.";
    return "A fresh copy kept inside Velto, with only what Velto needs. If it isn't signed in already, you sign in to "
           "it once here. Your own setup is never touched.";
}

std::string ProviderCopy::switchWords(std::string_view name) const {
    if (value_ == linked)
        return std::string(name) +
               " will use the one already on this computer from its next chat, with its sign-in and everything you "
               "set up there. The clean copy in Velto stays, and nothing is deleted.";
    return std::string(name) +
           " will use its own clean copy inside Velto from its next chat. It won't have your own skills, connectors "
           "or rules. If it isn't signed in already, you sign in to it once from Velto. Nothing in your own setup "
           "changes.";
}

namespace {

struct StatusRow {
    ProviderRow::Status::Value value;
    std::string_view raw, word;
    ProviderRow::Mark mark;
};
using M = ProviderRow::Mark;
// The rows stand in the order of Status::Value, because rawValue, word and mark use the value as
// an index. failed is 6 and so must be the seventh row; a value added in the middle of the enum
// needs its row at the same place, or the later ones return another status's text.
constexpr StatusRow statusRows[] = {
    {ProviderRow::Status::ready, "ready", "Ready", M::good},
    {ProviderRow::Status::signIn, "signIn", "Sign in", M::attention},
    {ProviderRow::Status::install, "install", "Install", M::attention},
    {ProviderRow::Status::useExisting, "useExisting", "Use Existing", M::attention},
    {ProviderRow::Status::notHere, "notHere", "Not here", M::quiet},
    {ProviderRow::Status::notChecked, "notChecked", "Not checked", M::quiet},
    {ProviderRow::Status::failed, "failed", "Failed", M::attention},
};

}  // namespace

std::optional<ProviderRow::Status> ProviderRow::Status::fromRaw(std::string_view raw) {
    // The match is on the raw word and is exact: "signIn" gives a status, while the shown word
    // "Sign in" gives none.
    for (const auto& r : statusRows)
        if (r.raw == raw) return Status(r.value);
    return std::nullopt;
}
std::string_view ProviderRow::Status::rawValue() const { return statusRows[value_].raw; }
std::string_view ProviderRow::Status::word() const { return statusRows[value_].word; }
ProviderRow::Mark ProviderRow::Status::mark() const { return statusRows[value_].mark; }

ProviderRow ProviderRow::forThisComputer(Provider provider, const std::optional<std::string>& thisComputer) {
    const auto& list = provider.computers;
    auto it = list.end();
    if (thisComputer) it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.machine == *thisComputer; });
    // Also tried when the named computer isn't listed. With A offline and B online, asking for C
    // gives B; with both offline the next line gives A. An empty list leaves the row without a
    // computer.
    if (it == list.end()) it = std::find_if(list.begin(), list.end(), [](const auto& c) { return c.online; });
    if (it == list.end()) it = list.begin();
    std::optional<ProviderOnComputer> computer;
    // Copied before the provider is moved into the row, since the iterator points into the
    // provider's own list.
    if (it != list.end()) computer = *it;
    return ProviderRow{std::move(provider), std::move(computer)};
}

// Unlike forThisComputer this never falls back to another machine. A machine that isn't listed
// gives a row without a computer, whose status is notChecked.
ProviderRow ProviderRow::on(Provider provider, const std::optional<std::string>& machine) {
    std::optional<ProviderOnComputer> computer;
    if (machine)
        for (const auto& c : provider.computers)
            if (c.machine == *machine) {
                computer = c;
                break;
            }
    return ProviderRow{std::move(provider), std::move(computer)};
}

// "unknown" stands in for a missing computer. It is neither "yes" nor "no", so the methods below
// treat such a row like one whose computer gave no clear answer.
std::string ProviderRow::installed() const { return computer ? computer->installed : "unknown"; }
std::string ProviderRow::signedIn() const { return computer ? computer->signedIn : "unknown"; }

std::optional<ProviderStep> ProviderRow::installStep() const {
    return installed() == "no" ? provider.steps.install : std::nullopt;
}

std::optional<ProviderStep> ProviderRow::signInStep() const {
    return installed() == "yes" && signedIn() == "no" ? provider.steps.signIn : std::nullopt;
}

// Anything but a plain "no" passes, so this can be true while the installation is still unknown.
// status() asks it only after a "yes", and shows notChecked in the unknown case.
bool ProviderRow::canUseExisting() const { return provider.leftAlone && installed() != "no"; }

// Gives the computer's problem sentence only when no other part of the row already covers it: a
// left-alone provider that can be used, a sign-in step or an install step each take its place.
std::optional<PlainProblem> ProviderRow::problem() const {
    if (!computer || !computer->words || computer->words->empty()) return std::nullopt;
    if (provider.leftAlone && installed() != "no") return std::nullopt;
    auto action = ProblemAction::fromWord(computer->action ? std::optional<std::string_view>(*computer->action) : std::nullopt);
    // Both halves matter: when the provider has no sign-in step to offer, the sentence is kept,
    // since nothing else would tell the user what is wrong.
    if (action == ProblemAction::signIn && signInStep()) return std::nullopt;
    if (installStep()) return std::nullopt;
    std::optional<ProblemAction> offered;
    // Trying again is the one action passed on. With any other action word the sentence and its
    // detail are still shown, but with no action.
    if (action == ProblemAction::tryAgain) offered = ProblemAction::tryAgain;
    return PlainProblem{*computer->words, computer->detail, offered};
}

// The first match wins, so the order decides. A computer with installed "yes", signedIn "no" and a
// problem sentence gives signIn, not failed. With signedIn "unknown" the same sentence gives
// failed, and without a sentence the result is notChecked.
ProviderRow::Status ProviderRow::status() const {
    const std::string i = installed(), s = signedIn();
    if (i == "no") return provider.steps.install ? Status::install : Status::notHere;
    if (i != "yes") return Status::notChecked;
    if (canUseExisting()) return Status::useExisting;
    if (s == "no") return Status::signIn;
    // Comes before the last line so that a provider that is installed and signed in but has a
    // problem isn't shown as ready.
    if (problem()) return Status::failed;
    return s == "yes" ? Status::ready : Status::notChecked;
}

std::string ProviderRow::installedWords() const {
    const std::string i = installed();
    return i == "yes" ? "Installed" : i == "no" ? "Not installed" : "Not checked yet";
}

ProviderRow::Mark ProviderRow::installedMark() const {
    const std::string i = installed();
    return i == "yes" ? Mark::good : i == "no" ? Mark::quiet : Mark::attention;
}

std::string ProviderRow::signedInWords() const {
    const std::string i = installed(), s = signedIn();
    if (i == "yes") return s == "yes" ? "Signed in" : s == "no" ? "Not signed in" : "Couldn't tell";
    if (i == "no") return "Sign in after install";
    return "Not checked yet";
}

std::optional<ProviderRow::Mark> ProviderRow::signedInMark() const {
    // No mark at all until the provider is known to be installed, because signing in means nothing
    // before that. Afterwards an unclear sign-in gets the same attention mark as a "no".
    if (installed() != "yes") return std::nullopt;
    return signedIn() == "yes" ? Mark::good : Mark::attention;
}

std::string ProviderRow::version() const { return computer && computer->version ? *computer->version : "\u2014"; }

// An unknown installation may be tested; only a missing or offline computer, or a plain "no",
// rules it out.
bool ProviderRow::canTest() const { return computer && computer->online && installed() != "no"; }

std::optional<std::string> ProviderRow::alsoOn() const {
    std::string names;
    for (const auto& c : provider.computers) {
        // Leaves out the row's own machine: with A, B and C listed, a row on A gives "Also on B,
        // C". A row without a computer skips nothing and names all three.
        if (computer && c.machine == computer->machine) continue;
        names += (names.empty() ? "" : ", ") + c.machine;
    }
    if (names.empty()) return std::nullopt;
    return "Also on " + names;
}

std::optional<std::string> ProviderAge::line(const std::vector<std::optional<platform::Date>>& checked,
                                             const std::optional<platform::Date>& heardAt, bool couldntRefresh,
                                             platform::Date now) {
    // A failed refresh with no earlier answer has no age to tell, so it falls through to the check
    // times.
    if (couldntRefresh && heardAt) return "Couldn't refresh. Showing what Velto said " + TimeShown::relative(*heardAt, now) + ".";
    if (checked.empty() || std::any_of(checked.begin(), checked.end(), [](const auto& t) { return !t; })) return std::nullopt;
    // The check above has ruled out an empty list and empty times, which makes both dereferences
    // valid. The earliest time is used so the line doesn't overstate freshness: checks from 5
    // minutes and 2 hours ago give the age of the second.
    platform::Date earliest = **std::min_element(checked.begin(), checked.end());
    return "Checked " + TimeShown::relative(earliest, now);
}

}  // namespace velto::kit
