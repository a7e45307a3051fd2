/*
 * Reads a review out of a hub reply and turns its fields into words to show. Control runs from
 * review() through ReviewReply to Review::read, which reads the rounds, and these their
 * attachments. Few fields are required; the others fall back to a default or none, so a sparse
 * reply still gives a usable value. State and decision texts go through two tables whose order
 * must match their enums.
 */
#include "VeltoKit/projects/Review.h"

#include <algorithm>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/PathName.h"
#include "Platform/foundation/PercentEncoding.h"
#include "Platform/foundation/Utf8.h"
#include "Platform/net/Url.h"
#include "VeltoKit/hub/HubActionAs.h"

namespace velto::kit {

using platform::json::Obj;

namespace {

// An entry's place is the enum's number, so "approved" at 1 is Case::approved. Unknown is last in
// the enum and has no entry; a new state must go before it, at the same place here, and the loop
// bound in fromRaw must grow.
constexpr std::string_view stateNames[] = {"asking", "approved", "revising", "stopped", "expired", "withdrawn"};
constexpr std::string_view decisionNames[] = {"looks_good", "changes", "send"};

// Takes off one slash at most: "a/b//" becomes "a/b/".
std::string dropTrailingSlash(std::string text) {
    if (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}

// The path without its last component, trailing slashes not counting.
std::string parentOf(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    // "/notes/a.txt" gives "/notes", "/a.txt" gives "/" and a bare "a.txt" gives nothing.
    const auto cut = path.rfind('/');
    if (cut == std::string_view::npos) return "";
    if (cut == 0) return "/";
    return std::string(path.substr(0, cut));
}

// Unwraps the reply, where "review" is required.
struct ReviewReply {
    Review review;
    static ReviewReply read(const Obj& o) { return ReviewReply{o.required<Review>("review")}; }
};

}  // namespace

// The match is exact, capitals included. Other text is stored, so rawValue() gives back "paused"
// just as it came.
ReviewState ReviewState::fromRaw(std::string_view raw) {
    ReviewState s;
    for (int i = 0; i < 6; ++i)
        if (stateNames[i] == raw) {
            s.case_ = static_cast<Case>(i);
            return s;
        }
    s.unknown_ = std::string(raw);
    return s;
}

std::string ReviewState::rawValue() const {
    // Unknown must be tested first: its number is 6, one past the last entry of the table.
    return case_ == Case::unknown ? unknown_ : std::string(stateNames[static_cast<int>(case_)]);
}

std::string_view rawValue(ReviewDecision d) { return decisionNames[static_cast<int>(d)]; }
// Unlike a state, an unrecognised decision is not kept; the caller gets none.
std::optional<ReviewDecision> reviewDecisionFromRaw(std::string_view raw) {
    for (int i = 0; i < 3; ++i)
        if (decisionNames[i] == raw) return static_cast<ReviewDecision>(i);
    return std::nullopt;
}

// The place tells apart attachments of the same name, a path counting before a link.
std::string ReviewAttachment::id() const { return name + " " + (path ? *path : url ? *url : std::string()); }

// A link wins even when there is a path too. Otherwise "report.markdown" gives "MARK".
std::string ReviewAttachment::badge() const {
    if (url) return "LINK";
    const std::string ext = platform::pathExtension(path ? *path : name);
    if (ext.empty()) return "FILE";
    std::string upper;
    // The root locale keeps the result the same for every user; Turkish rules would turn "i" into
    // a dotted capital.
    icu::UnicodeString::fromUTF8(ext).toUpper(icu::Locale::getRoot()).toUTF8String(upper);
    // Cut after the capitals are made, since these can be longer than the original, as with "ß"
    // and "SS".
    return std::string(platform::graphemePrefix(upper, 4));
}

std::string ReviewAttachment::detail() const {
    if (url) {
        auto parsed = platform::Url::parse(*url);
        // A link that can't be parsed is shown as it was written, bar one trailing slash.
        if (!parsed) return dropTrailingSlash(*url);
        // Percents may spell bytes that are no UTF-8; those are shown as replacement characters.
        return dropTrailingSlash(parsed->host() + platform::utf8WithReplacement(platform::percentDecodeLenient(parsed->path())));
    }
    // "/notes/a.txt" has the parent "/notes" and reads "In notes"; a bare file name has no folder
    // and falls to the general words.
    const std::string folder = path ? platform::lastPathComponent(parentOf(*path)) : std::string();
    return folder.empty() ? "On the bot's computer" : "In " + folder;
}

ReviewAttachment ReviewAttachment::read(const Obj& o) {
    return ReviewAttachment{o.required<std::string>("name"), o.lenient<std::string>("path"), o.lenient<std::string>("url")};
}

std::optional<std::string> ReviewRound::outcome() const {
    if (!decision) return std::nullopt;
    switch (*decision) {
    case ReviewDecision::looksGood: return "you said it looks good";
    // The note is quoted for this decision alone.
    case ReviewDecision::changes: return note ? "you asked: \u201c" + *note + "\u201d" : "you asked for changes";
    case ReviewDecision::send: return "you approved sending it";
    }
    return std::nullopt;
}

ReviewRound ReviewRound::read(const Obj& o) {
    ReviewRound r;
    r.round = o.lenient<int64_t>("round", 1);
    r.title = o.lenient<std::string>("title", "");
    r.body = o.lenient<std::string>("body", "");
    r.details = o.lenient<std::string>("details");
    r.attachments = o.lenientList<ReviewAttachment>("attachments");
    r.requestedAt = o.lenientTime("requestedAt");
    // An unrecognised word leaves the decision none, and outcome() then has nothing to say.
    if (auto d = o.lenient<std::string>("decision")) r.decision = reviewDecisionFromRaw(*d);
    r.note = o.lenient<std::string>("note");
    r.decidedAt = o.lenientTime("decidedAt");
    return r;
}

Review Review::read(const Obj& o) {
    Review r;
    // A missing stage reads as a draft, so just an explicit "send" sets this.
    r.sending = o.lenient<std::string>("stage", "draft") == "send";
    r.id = o.required<std::string>("id");
    r.title = o.lenient<std::string>("title", "");
    r.from = o.lenient<std::string>("from", "");
    r.project = o.lenient<std::string>("project");
    r.outward = o.lenient<bool>("outward", false);
    r.outwardStep = o.lenient<std::string>("outwardStep");
    // A missing state becomes empty text and so unknown, not one of the named states.
    r.state = ReviewState::fromRaw(o.lenient<std::string>("state", ""));
    r.round = o.lenient<int64_t>("round", 1);
    r.roundsAllowed = o.lenient<int64_t>("roundsAllowed", 1);
    r.rounds = o.lenientList<ReviewRound>("rounds");
    r.approved = o.lenient<bool>("approved", false);
    r.updatedAt = o.lenientTime("updatedAt");
    return r;
}

// Looks for the current round by number. If it is not there, the last in received order is used,
// not the highest: with round 3 and a list of 2, 1 that is 1.
std::optional<ReviewRound> Review::latest() const {
    auto it = std::find_if(rounds.begin(), rounds.end(), [&](const ReviewRound& x) { return x.round == round; });
    if (it != rounds.end()) return *it;
    if (!rounds.empty()) return rounds.back();
    return std::nullopt;
}

// Sorts a copy, as latest() relies on the received order. Rounds with equal numbers keep their
// order.
std::vector<ReviewRound> Review::history() const {
    auto out = rounds;
    std::stable_sort(out.begin(), out.end(), [](const ReviewRound& a, const ReviewRound& b) { return a.round > b.round; });
    return out;
}

std::string Review::draftLine() const {
    // With a single round allowed there is nothing to count.
    if (roundsAllowed < 2) return "Draft";
    return "Draft " + std::to_string(round) + " of up to " + std::to_string(roundsAllowed);
}

std::string Review::readyLine() const { return "Ready to " + outwardStep.value_or("go ahead"); }

// The id is taken by value so the coroutine owns it; `api` is a reference and must stay alive
// until the call has finished.
PlanCall<Review> review(HubAPI& api, std::string id) {
    platform::json::Ordered input = platform::json::Ordered::object();
    input["reviewId"] = std::move(id);
    auto reply = co_await api.actionAs<ReviewReply>("review.read", std::move(input));
    // The hub's error goes to the caller unchanged.
    if (!reply) co_return reply.error();
    co_return std::move(reply).value().review;
}

}  // namespace velto::kit
