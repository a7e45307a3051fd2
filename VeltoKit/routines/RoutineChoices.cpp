/*
 * Turns a bot's controls into the models and efforts a routine can use, and turns stored values
 * back into words. The constructors and hermesCron fill the lists once, and the const queries then
 * look values up in them. An absent or empty stored value means the bot's usual setting
 * throughout, so it raises no problem and gets no name. The known flag decides whether a value
 * missing from the lists counts as withdrawn or is let through.
 */
#include "VeltoKit/routines/RoutineChoices.h"

#include <algorithm>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Platform/foundation/Text.h"
#include "Platform/foundation/TextSearch.h"
#include "VeltoKit/foundation/UpperFirst.h"
#include "VeltoKit/routines/Routine.h"
#include "VeltoKit/routines/RoutineDraft.h"

namespace velto::kit {
namespace {

// The result points into the caller's vector, so it is valid only while that vector lives
// unchanged. With two controls of one category the first wins.
const BotControl* firstOf(const std::vector<BotControl>& controls, std::string_view category) {
    for (const auto& c : controls)
        if (c.category == category) return &c;
    return nullptr;
}

const ControlChoice* findValue(const std::vector<ControlChoice>& choices, const std::string& value) {
    for (const auto& c : choices)
        if (c.value == value) return &c;
    return nullptr;
}

bool present(const std::optional<std::string>& text) { return text && !text->empty(); }

// "p:x" named "P · X" becomes "x" named "X" under provider p; other providers' choices go.
std::optional<ControlChoice> hermesModel(const ControlChoice& c, const std::optional<std::string>& provider) {
    // Without a provider there is nothing to strip, so the choice passes through whole.
    if (!provider) return c;
    const auto colon = c.value.find(':');
    // Only the first colon separates the provider, so under provider "p" the value "p:x:y" becomes
    // "x:y". A value with no colon is dropped, as is one from another provider.
    if (colon == std::string::npos || c.value.substr(0, colon) != *provider) return std::nullopt;
    std::string name = c.name;
    // The last separator is used, so a name that holds several keeps just its final part. The skip
    // is 4 because the middle dot takes two bytes in UTF-8, with a space on each side.
    if (auto cut = name.rfind(" \u00b7 "); cut != std::string::npos) name = name.substr(cut + 4);
    return ControlChoice{c.value.substr(colon + 1), name};
}

}  // namespace

const std::vector<std::string>& RoutineChoices::effortLadder() {
    static const std::vector<std::string> ladder{"none", "minimal", "low", "medium", "high", "xhigh", "max", "ultra"};
    return ladder;
}

RoutineChoices::RoutineChoices(std::string botName_, std::vector<ControlChoice> models_,
                               std::vector<ControlChoice> efforts_, std::optional<ControlChoice> usualModel_,
                               std::optional<ControlChoice> usualEffort_, bool known_)
    : botName(std::move(botName_)),
      models(std::move(models_)),
      efforts(std::move(efforts_)),
      usualModel(std::move(usualModel_)),
      usualEffort(std::move(usualEffort_)),
      known(known_) {}

// One control of whatever category makes the bot known. A bot with controls but no model control
// therefore offers no models, and a stored model then counts as withdrawn.
RoutineChoices::RoutineChoices(std::string botName_, const std::vector<BotControl>& controls)
    : botName(std::move(botName_)), known(!controls.empty()) {
    if (const auto* model = firstOf(controls, modelCategory)) {
        models = model->choices;
        if (const auto* usual = findValue(model->choices, model->value)) usualModel = *usual;
    }
    if (const auto* effort = firstOf(controls, effortCategory)) {
        // "default" is left out of the efforts to pick from, but the usual effort is looked up in
        // the control's full list, so it can still be "default".
        for (const auto& c : effort->choices)
            if (c.value != "default") efforts.push_back(c);
        if (const auto* usual = findValue(effort->choices, effort->value)) usualEffort = *usual;
    }
}

// A missing bot gives empty controls, which leaves known false, so stored values are not reported
// as withdrawn.
RoutineChoices::RoutineChoices(const Bot* bot)
    : RoutineChoices(bot ? bot->name : std::string("The bot"), bot ? bot->controls : std::vector<BotControl>{}) {}

RoutineChoices RoutineChoices::hermesCron(std::string botName, const std::vector<BotControl>& controls) {
    RoutineChoices out;
    out.botName = std::move(botName);
    out.known = true;
    if (const auto* model = firstOf(controls, modelCategory)) {
        std::optional<std::string> provider;
        // The provider comes from the model the control is set to now: with "p:x" selected, just
        // the choices starting "p:" survive. If that value has no colon, the choices are kept as
        // they are.
        if (auto colon = model->value.find(':'); colon != std::string::npos) provider = model->value.substr(0, colon);
        // The lookup in the list built so far drops repeats, so when two choices shorten to the
        // same value the first one's name stays.
        for (const auto& c : model->choices)
            if (auto turned = hermesModel(c, provider); turned && !findValue(out.models, turned->value))
                out.models.push_back(*turned);
        if (const auto* usual = findValue(model->choices, model->value)) out.usualModel = hermesModel(*usual, provider);
    }
    const auto* effort = firstOf(controls, effortCategory);
    // Walking the ladder rather than the control's choices fixes the order and drops values
    // outside it. A control offering "high", "low" and "turbo" yields low, then high.
    for (const auto& step : effortLadder())
        if (effort && findValue(effort->choices, step)) out.efforts.push_back({step, ""});
    // With no effort control, or none of its values on the ladder, the whole ladder is offered
    // instead of an empty picker.
    if (out.efforts.empty())
        for (const auto& step : effortLadder()) out.efforts.push_back({step, ""});
    for (auto& e : out.efforts)
        e.name = e.value == "none" ? "None" : e.value == "xhigh" ? "Extra high" : upperFirst(e.value);
    return out;
}

bool RoutineChoices::offersModel(const std::optional<std::string>& model) const {
    return !present(model) || !known || findValue(models, *model);
}

bool RoutineChoices::offersEffort(const std::optional<std::string>& effort) const {
    return !present(effort) || !known || findValue(efforts, *effort);
}

// The kept value is appended so that a picker can still show what is stored. Keeping "x" when the
// list lacks it adds "x (no longer offered)", while an offered or empty value adds nothing.
std::vector<ControlChoice> RoutineChoices::modelPicks(const std::optional<std::string>& keeping) const {
    auto out = models;
    if (present(keeping) && !findValue(models, *keeping)) out.push_back({*keeping, *keeping + " (no longer offered)"});
    return out;
}

std::vector<ControlChoice> RoutineChoices::effortPicks(const std::optional<std::string>& keeping) const {
    auto out = efforts;
    if (present(keeping) && !findValue(efforts, *keeping))
        out.push_back({*keeping, effortWords(*keeping) + " (no longer offered)"});
    return out;
}

std::string RoutineChoices::usualModelWords() const {
    return usualModel ? "Usual (" + usualModel->name + ")" : "Usual model";
}

std::string RoutineChoices::usualEffortWords() const {
    return usualEffort ? "Usual (" + effortWords(usualEffort->value, usualEffort->name) + ")" : "Usual effort";
}

// A value not in the list is returned raw, so a withdrawn model still shows something.
std::optional<std::string> RoutineChoices::modelName(const std::optional<std::string>& model) const {
    if (!present(model)) return std::nullopt;
    if (const auto* c = findValue(models, *model)) return c->name;
    return *model;
}

std::optional<std::string> RoutineChoices::effortName(const std::optional<std::string>& effort) const {
    if (!present(effort)) return std::nullopt;
    // The choice's name matters just for values outside the fixed words of effortWords; for a
    // value not in the list the words come from the value itself.
    const auto* c = findValue(efforts, *effort);
    return effortWords(*effort, c ? std::optional<std::string>(c->name) : std::nullopt);
}

std::string RoutineChoices::words(const std::optional<std::string>& model, const std::optional<std::string>& effort) const {
    return choiceWords(modelName(model), effortName(effort));
}

std::optional<std::string> RoutineChoices::problem(const std::optional<std::string>& model,
                                                   const std::optional<std::string>& effort) const {
    std::string out;
    if (present(model) && known && !findValue(models, *model))
        out = botName + " doesn't offer the model " + *model + " any more, so it runs on its usual model.";
    if (present(effort) && known && !findValue(efforts, *effort)) {
        if (!out.empty()) out += ' ';
        // The words are lowercased to sit mid-sentence: "xhigh" reads "doesn't offer extra high
        // effort any more". The value alone is passed, since a withdrawn effort has no choice to
        // take a name from.
        out += botName + " doesn't offer " + platform::lowercased(effortWords(*effort)) + " any more, so it runs on its usual effort.";
    }
    if (out.empty()) return std::nullopt;
    return out;
}

std::string RoutineChoices::effortWords(std::string_view value, const std::optional<std::string>& name,
                                        const char* locale) {
    // The fixed words are matched without regard to case and win over a given name, so "HIGH"
    // gives "High effort" whatever the choice is called.
    const std::string lower = platform::lowercased(value);
    if (lower == "none") return "No extra thinking";
    if (lower == "xhigh") return "Extra high effort";
    for (std::string_view step : {"minimal", "low", "medium", "high", "max", "ultra"})
        if (lower == step) return upperFirst(lower) + " effort";
    const std::string shown = name && !name->empty() ? *name : std::string(value);
    // A name such as "Deep Effort" is returned untouched, so the word isn't doubled; "turbo"
    // without a name becomes "Turbo effort".
    if (platform::CaseInsensitiveFinder("effort", locale).foundIn(shown)) return shown;
    return upperFirst(shown) + " effort";
}

std::string RoutineChoices::choiceWords(const std::optional<std::string>& model, const std::optional<std::string>& effort) {
    std::string out;
    // Looping over addresses avoids copying the optionals. The separator is added only once
    // something is already written, so a lone effort has no leading dot.
    for (const auto* piece : {&model, &effort})
        if (present(*piece)) out += (out.empty() ? "" : " \u00b7 ") + **piece;
    return out.empty() ? "Uses the bot's usual settings" : out;
}

RoutineChoices choicesOf(const RoutineDraft& draft, const std::vector<Bot>& bots) {
    for (const auto& b : bots)
        if (b.id == draft.bot) return RoutineChoices(&b);
    return RoutineChoices(nullptr);
}

std::string choiceWordsOf(const Routine& routine, const std::optional<RoutineChoices>& choices) {
    if (choices) return choices->words(routine.model, routine.effort);
    std::optional<std::string> effort;
    // Without choices there are no names to look up, so the effort gets its general words and the
    // model below is shown as its raw value.
    if (present(routine.effort)) effort = RoutineChoices::effortWords(*routine.effort);
    return RoutineChoices::choiceWords(routine.model, effort);
}

}  // namespace velto::kit
