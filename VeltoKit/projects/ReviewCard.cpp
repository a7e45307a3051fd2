/*
 * Reads the hub's JSON into review cards, lists and counts, words and arranges a card for the
 * screen, and sends the user's choices back. Data enters through the read functions; the wording
 * and picture methods then work from the card's stored fields and change nothing, so they may be
 * called in any order. Many of them hang on beforePair, as a before and after pair changes the
 * words for a check, empties the strip and takes over the gallery. The coroutines at the end build
 * an input object, leave out optional entries that are none, and await a typed reply.
 */
#include "VeltoKit/projects/ReviewCard.h"

#include <algorithm>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/foundation/CountSum.h"
#include "VeltoKit/hub/HubActionAs.h"
#include "VeltoKit/projects/ReviewWords.h"

namespace velto::kit {

using platform::json::Obj;
using platform::json::Ordered;

namespace {

// Text made of blanks counts as missing, so callers can fall back to their own words.
bool notBlank(const std::optional<std::string>& text) { return text && !platform::trimBlanks(*text).empty(); }

// A string rather than a char, because adding a char to a literal such as "Choose " would move the
// pointer instead of joining text.
std::string letters(int64_t index) { return std::string(1, ReviewCard::letter(index)); }

}  // namespace

// These words are also the ones ReviewCard::read compares against, so a change to one must be made
// in both. A value outside the enum gives "question", the fallback that read uses too.
std::string_view rawValue(ReviewKind kind) {
    switch (kind) {
    case ReviewKind::decision: return "decision";
    case ReviewKind::question: return "question";
    case ReviewKind::check: return "check";
    }
    return "question";
}

ReviewOption ReviewOption::read(const Obj& o) {
    return ReviewOption{o.required<int64_t>("index"), o.required<std::string>("label"), o.optional<std::string>("hint")};
}

// A picture of "a1" tagged "before", with no option or caption, gives "a1|-|before|-".
std::string ReviewPicture::id() const {
    return attachment + "|" + (option ? std::to_string(*option) : "-") + "|" + tag.value_or("-") + "|" + caption.value_or("-");
}

ReviewPicture ReviewPicture::read(const Obj& o) {
    return ReviewPicture{o.required<std::string>("attachment"), o.optional<std::string>("caption"),
                         o.optional<std::string>("tag"), o.optional<int64_t>("option")};
}

ReviewChat ReviewChat::read(const Obj& o) { return ReviewChat{o.required<std::string>("id"), o.required<std::string>("bot")}; }

ReviewCard ReviewCard::read(const Obj& o) {
    ReviewCard c;
    c.key = o.required<std::string>("key");
    const auto kind = o.optional<std::string>("kind");
    // A missing kind and an unknown word both become a question, so a card of an unfamiliar kind
    // is still read.
    c.kind = !kind ? ReviewKind::question : *kind == "decision" ? ReviewKind::decision
                                          : *kind == "check"    ? ReviewKind::check
                                                                : ReviewKind::question;
    c.project = o.optional<std::string>("project");
    c.projectName = o.optional<std::string>("projectName");
    c.title = o.required<std::string>("title");
    c.what = o.optional<std::string>("what");
    c.checked = o.optional<std::string>("checked");
    c.call = o.optional<std::string>("call");
    c.note = o.optional<std::string>("note");
    c.chat = o.lenient<ReviewChat>("chat");
    c.options = o.lenientList<ReviewOption>("options");
    c.reply = o.optional<bool>("reply", false);
    c.checklist = o.lenientList<std::string>("checklist");
    c.pictures = o.lenientList<ReviewPicture>("pictures");
    c.from = o.optional<std::string>("from");
    c.outward = o.optional<bool>("outward", false);
    c.urgent = o.optional<bool>("urgent", false);
    c.at = o.lenientTime("at");
    c.skipped = o.optional<bool>("skipped", false);
    c.position = o.lenient<int64_t>("position", 1);
    return c;
}

// Members are initialised in the order the header declares them, so cards is already filled when
// open takes its size. Declaring open before cards would break this.
ReviewList::ReviewList(std::vector<ReviewCard> cards_, std::optional<int64_t> open_, int64_t skipped_)
    : cards(std::move(cards_)), open(open_.value_or(static_cast<int64_t>(cards.size()))), skipped(skipped_) {}

ReviewList ReviewList::read(const Obj& o) {
    ReviewList l;
    l.cards = o.lenientList<ReviewCard>("cards");
    // Both fallbacks are worked out from the cards just read, so cards has to be filled first.
    // Five cards with two of them skipped, and neither number given, make open 5 and skipped 2: a
    // skipped card still counts as open.
    l.open = o.lenient<int64_t>("open", static_cast<int64_t>(l.cards.size()));
    l.skipped = o.lenient<int64_t>(
        "skipped", std::count_if(l.cards.begin(), l.cards.end(), [](const ReviewCard& c) { return c.skipped; }));
    return l;
}

ReviewCounts::Project ReviewCounts::Project::read(const Obj& o) {
    return Project{o.required<std::string>("project"), o.required<std::string>("projectName"), o.required<int64_t>("open")};
}

ReviewCounts ReviewCounts::read(const Obj& o) {
    ReviewCounts c;
    c.byProject = o.lenientList<Project>("byProject");
    // The fallback total adds up the projects that were read: 2 and 3 open make 5.
    CountSum sum;
    for (const auto& p : c.byProject) sum.add(p.open);
    c.open = o.lenient<int64_t>("open", sum.value());
    c.skipped = o.lenient<int64_t>("skipped", 0);
    return c;
}

// Held in range before the narrowing cast, so a huge index can't wrap to some other character: 2
// gives C, 40 gives Z and -1 gives A.
char ReviewCard::letter(int64_t index) { return static_cast<char>('A' + std::clamp<int64_t>(index, 0, 25)); }

std::string ReviewCard::kindWords() const {
    switch (kind) {
    case ReviewKind::decision: return "Decision";
    case ReviewKind::question: return "Question";
    // The pair is tested first because its pictures would also satisfy the second test.
    case ReviewKind::check: return beforePair() ? "Before and after" : !pictures.empty() ? "Look at this" : "Check";
    }
    return "Question";
}

// The card's own text wins unless blank. Otherwise a sentence is built: a question with no sender,
// the project name "Garden" and the title "Which colour?" gives "A bot asked about Garden: Which
// colour?".
std::string ReviewCard::whatWords() const {
    if (notBlank(what)) return *what;
    if (kind == ReviewKind::check)
        return "A step" + (projectName ? " in " + *projectName : std::string()) + ". It is ready for you to look at.";
    return from.value_or("A bot") + " asked" + (projectName ? " about " + *projectName : std::string()) + ": " + title;
}

std::optional<std::string> ReviewCard::checkedWords() const {
    // The hub may send the fixed "not checked" sentence as text. It is treated as no check here,
    // so a value from this method means a bot really reported something; checkedLine puts the
    // sentence back for display.
    if (notBlank(checked) && *checked != ReviewWords::notChecked) return checked;
    return std::nullopt;
}

std::string ReviewCard::checkedLine() const { return checkedWords().value_or(std::string(ReviewWords::notChecked)); }

std::optional<std::string> ReviewCard::moreWords() const {
    if (!note) return std::nullopt;
    const std::string trimmed(platform::trimWhitespace(*note));
    // A note that repeats what the card already shows adds nothing, so it gives none. Just the
    // note is trimmed, and it must equal the stored text exactly to be dropped.
    if (trimmed.empty() || (what && trimmed == *what) || (checked && trimmed == *checked)) return std::nullopt;
    return trimmed;
}

// The first two rows are fixed. A decision or question then gets a third row, with a stock prompt
// when the call is missing or empty, while a check gets one just when it has a call.
std::vector<ReviewRow> ReviewCard::rows() const {
    std::vector<ReviewRow> out{{"What it is", whatWords()}, {"Bot checked", checkedLine()}};
    const bool hasCall = call && !call->empty();
    switch (kind) {
    case ReviewKind::decision: out.push_back({"Your call", hasCall ? *call : "Pick one."}); break;
    case ReviewKind::question: out.push_back({"Your answer", hasCall ? *call : "Answer in your own words."}); break;
    case ReviewKind::check:
        if (hasCall) out.push_back({"Your call", *call});
        break;
    }
    return out;
}

std::string ReviewCard::buttonWords(const ReviewOption& option) const {
    // One option with a hint or picture switches the buttons of the whole card to letters, so
    // index 1 reads "Choose B" even if that option is plain.
    return choicesAreBlocks() ? "Choose " + letters(option.index) : option.label;
}

// Tries the picture's own caption, then its tag, then the option it shows, and last the card's
// title.
std::string ReviewCard::caption(const ReviewPicture& p) const {
    if (p.caption && !p.caption->empty()) return *p.caption;
    if (p.tag == "before") return "Before";
    if (p.tag == "after") return "After";
    if (p.option) {
        auto it = std::find_if(options.begin(), options.end(), [&](const ReviewOption& o) { return o.index == *p.option; });
        if (it != options.end()) return letters(it->index) + " \u00b7 " + it->label;
    }
    return title;
}

std::string ReviewCard::footHint() const {
    switch (kind) {
    case ReviewKind::decision: {
        // With fewer than two options there is no list to word, and back() below needs a non-empty
        // vector.
        if (options.size() < 2) return "Pick one to answer and go on";
        std::string out = "Pick ";
        // Stops before the last option, which is joined with "or": indexes 0, 1 and 2 give "Pick
        // A, B or C to answer and go on".
        for (std::size_t i = 0; i + 1 < options.size(); ++i) out += (i ? ", " : "") + letters(options[i].index);
        return out + " or " + letters(options.back().index) + " to answer and go on";
    }
    case ReviewKind::question: return "Send to carry on";
    case ReviewKind::check: return "Looks good moves it to Done";
    }
    return "";
}

bool ReviewCard::choicesAreBlocks() const {
    return std::any_of(options.begin(), options.end(),
                       [&](const ReviewOption& o) { return o.hint.has_value() || picture(o.index).has_value(); });
}

std::optional<ReviewPair> ReviewCard::beforePair() const {
    auto tagged = [&](std::string_view t) {
        return std::find_if(pictures.begin(), pictures.end(), [&](const ReviewPicture& p) { return p.tag == t; });
    };
    auto before = tagged("before"), after = tagged("after");
    // One half alone is no pair. Where a tag occurs more than once, the first picture with it is
    // used.
    if (before == pictures.end() || after == pictures.end()) return std::nullopt;
    return ReviewPair{*before, *after};
}

// The first untagged picture of the option. Tagged ones are passed over, and a picture without an
// option never matches, since an empty optional equals no number.
std::optional<ReviewPicture> ReviewCard::picture(int64_t optionIndex) const {
    for (const auto& p : pictures)
        if (p.option == optionIndex && !p.tag) return p;
    return std::nullopt;
}

// The pictures that belong to no option. A lone "before" or "after" without an option stays in
// here.
std::vector<ReviewPicture> ReviewCard::strip() const {
    if (beforePair()) return {};
    std::vector<ReviewPicture> out;
    for (const auto& p : pictures)
        if (!p.option) out.push_back(p);
    return out;
}

// A pair stands alone and other pictures are left out. Otherwise the options' pictures come first,
// in the order of the options and not of the pictures, followed by the strip.
std::vector<ReviewPicture> ReviewCard::gallery() const {
    if (auto pair = beforePair()) return {pair->before, pair->after};
    std::vector<ReviewPicture> out;
    for (const auto& o : options)
        if (auto p = picture(o.index)) out.push_back(*p);
    auto rest = strip();
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// As in the other calls here, the strings are taken by value so that the coroutine owns them
// across its wait. The api is held by reference and must outlive the call.
PlanCall<ReviewList> reviewList(HubAPI& api, std::optional<std::string> project) {
    Ordered input = Ordered::object();
    if (project) input["project"] = std::move(*project);
    co_return co_await api.actionAs<ReviewList>("review.list", std::move(input));
}

PlanCall<ReviewCounts> reviewCounts(HubAPI& api) {
    co_return co_await api.actionAs<ReviewCounts>("review.counts", Ordered::object());
}

PlanCall<ReviewDone> reviewAnswer(HubAPI& api, std::string key, std::optional<std::string> answer,
                                  std::optional<std::string> note, std::string clientId) {
    Ordered input = Ordered::object();
    input["key"] = std::move(key);
    input["clientId"] = std::move(clientId);
    if (answer) input["answer"] = std::move(*answer);
    if (note) input["note"] = std::move(*note);
    co_return co_await api.actionAs<ReviewDone>("review.answer", std::move(input));
}

PlanCall<ReviewDone> reviewVerdict(HubAPI& api, std::string key, bool good, std::optional<std::string> reason,
                                   std::string clientId) {
    Ordered input = Ordered::object();
    input["key"] = std::move(key);
    input["verdict"] = good ? "good" : "needs-work";
    input["clientId"] = std::move(clientId);
    // A reason passed along with a good verdict is dropped.
    if (!good && reason) input["reason"] = std::move(*reason);
    co_return co_await api.actionAs<ReviewDone>("review.verdict", std::move(input));
}

PlanCall<ReviewList> reviewSkip(HubAPI& api, std::string key, std::string clientId) {
    Ordered input = Ordered::object();
    input["key"] = std::move(key);
    input["clientId"] = std::move(clientId);
    co_return co_await api.actionAs<ReviewList>("review.skip", std::move(input));
}

namespace {
// The reply wraps the chat in an object under "chat"; reviewAsk unwraps it for its caller.
struct ReviewAsked {
    ReviewChat chat;
    static ReviewAsked read(const Obj& o) { return ReviewAsked{o.required<ReviewChat>("chat")}; }
};
}  // namespace

PlanCall<ReviewChat> reviewAsk(HubAPI& api, std::string key, std::string text, std::optional<std::string> bot,
                               std::optional<std::string> about, std::string clientId) {
    Ordered input = Ordered::object();
    input["key"] = std::move(key);
    input["text"] = std::move(text);
    input["clientId"] = std::move(clientId);
    if (bot) input["bot"] = std::move(*bot);
    // Cut at a grapheme boundary, so an accented letter or a joined emoji isn't split at the
    // limit.
    if (about && !about->empty()) input["about"] = std::string(platform::graphemePrefix(*about, 3900));
    auto asked = co_await api.actionAs<ReviewAsked>("review.ask", std::move(input));
    // A failure is handed on before the value is touched, as there is no chat to take from it.
    if (!asked) co_return asked.error();
    co_return std::move(asked).value().chat;
}

}  // namespace velto::kit
