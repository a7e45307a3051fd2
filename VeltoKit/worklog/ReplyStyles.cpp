/*
 * Turns the hub's JSON into reply style records, sends the read, set and reset actions, and holds
 * the rules that say what a pick and typed words amount to. Each action decodes its answer through
 * ReplyStyleView::read. The rules are plain functions without state: tidy() puts words in one
 * spacing, same() compares ids and words, and the later rules build on these two. A pick goes
 * through picked() and kind(), a typed draft through problem() and mayWrite(), and lost() tells
 * which words a record stands to lose.
 */
#include "VeltoKit/worklog/ReplyStyles.h"

#include <algorithm>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubActionAs.h"

namespace velto::kit {

using platform::json::Obj;
using platform::json::Ordered;
using platform::json::Val;

// The braces fill the fields by position, so these reads must stay in the struct's declared order;
// swapping two strings would still compile.
ReplyStylePreset ReplyStylePreset::read(const Obj& o) {
    return {o.required<std::string>("id"), o.required<std::string>("name"), o.required<std::string>("description"),
            o.required<std::string>("text")};
}

EffectiveReplyStyle EffectiveReplyStyle::read(const Obj& o) {
    EffectiveReplyStyle e;
    e.preset = o.lenient<std::string>("preset", "");
    e.name = o.required<std::string>("name");
    e.text = o.required<std::string>("text");
    e.from = o.lenient<std::string>("from", "default");
    e.edited = o.lenient<bool>("edited", false);
    return e;
}

BotReplyStyle BotReplyStyle::read(const Obj& o) {
    BotReplyStyle b;
    b.bot = o.required<std::string>("bot");
    // The bot's id serves as the fallback name, so b.bot has to be read before this.
    b.name = o.lenient<std::string>("name", b.bot);
    b.preset = o.required<std::string>("preset");
    b.text = o.required<std::string>("text");
    b.effective = o.required<EffectiveReplyStyle>("effective");
    return b;
}

// The zero characters mark where one field ends. Without them, preset "a" with text "bc" would
// give the same string as preset "ab" with text "c", and a change would go unnoticed.
std::string BotReplyStyle::held() const { return preset + '\0' + text + '\0' + effective.text; }

ReplyStyleView ReplyStyleView::read(const Obj& o) {
    ReplyStyleView v;
    v.presets = o.required<std::vector<ReplyStylePreset>>(
        "presets", [](const Val& list) { return platform::json::readableRows<ReplyStylePreset>(list); });
    // A value that is no integer becomes 0 here, and the next line replaces anything below 1 with
    // ReplyStyleRules::longest. So 0 or -5 gives 600, while 200 stays 200.
    const auto max = o.lenientWith<int64_t>("max", [](const Val& m) { return m.integer().value_or(0); });
    v.max = max && *max >= 1 ? *max : ReplyStyleRules::longest;
    v.defaultName = o.lenientWith<std::string>("default", [](const Obj& d) { return d.required<std::string>("name"); });
    v.bots = o.required<std::vector<BotReplyStyle>>(
        "bots", [](const Val& list) { return platform::json::readableRows<BotReplyStyle>(list); });
    return v;
}

std::vector<std::string> ReplyStyleView::known() const {
    std::vector<std::string> out;
    for (const auto& p : presets) out.push_back(p.id);
    return out;
}

// Compares the id byte for byte, unlike the rules below, and gives null when no bot has it. The
// pointer leads into `bots`, so it lasts only as long as the view lives and that vector isn't
// changed.
const BotReplyStyle* ReplyStyleView::bot(std::string_view id) const {
    for (const auto& b : bots)
        if (b.bot == id) return &b;
    return nullptr;
}

Ordered replyStyleReadInput(const std::string& bot) {
    Ordered o = Ordered::object();
    o["bot"] = bot;
    return o;
}

Ordered replyStyleSetInput(const std::string& bot, const std::string& preset, const std::string& text,
                           const std::string& clientId) {
    // The four keys are written on every call, an empty text included, and in this order.
    Ordered o = Ordered::object();
    o["bot"] = bot;
    o["preset"] = preset;
    o["text"] = text;
    o["clientId"] = clientId;
    return o;
}

Ordered replyStyleResetInput(const std::string& bot, const std::string& clientId) {
    Ordered o = Ordered::object();
    o["bot"] = bot;
    o["clientId"] = clientId;
    return o;
}

// An awaitable doesn't start until it is awaited, so the strings are taken by value and live in
// the coroutine. The api is only a reference and must outlive the call.
ReplyStyleCall<ReplyStyleView> replyStyle(HubAPI& api, std::string bot) {
    co_return co_await api.actionAs<ReplyStyleView>("bot.replystyle.read", replyStyleReadInput(bot));
}

ReplyStyleCall<ReplyStyleView> setReplyStyle(HubAPI& api, std::string bot, std::string preset, std::string text,
                                             std::string clientId) {
    co_return co_await api.actionAs<ReplyStyleView>("bot.replystyle.set", replyStyleSetInput(bot, preset, text, clientId));
}

ReplyStyleCall<ReplyStyleView> resetReplyStyle(HubAPI& api, std::string bot, std::string clientId) {
    co_return co_await api.actionAs<ReplyStyleView>("bot.replystyle.reset", replyStyleResetInput(bot, clientId));
}

namespace ReplyStyleRules {

namespace {
// U+FEFF and most control characters are not white space to Unicode, so they are named here beside
// ICU's test.
bool separator(UChar32 c) { return c <= 0x1F || c == 0x7F || c == 0xFEFF || u_isUWhiteSpace(c); }
}  // namespace

// A run of separators is only remembered as a gap, and its single space is written when the next
// kept character arrives. Leading runs leave no gap because `out` is still empty, and a trailing
// one is never written: "  a \n b " becomes "a b". Tidying a tidied text changes nothing.
std::string tidy(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool gap = false;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        UChar32 c;
        U8_NEXT(text.data(), i, text.size(), c);
        // U8_NEXT gives a negative value for ill-formed bytes. These are no separators and are
        // copied through unchanged.
        if (c >= 0 && separator(c)) {
            gap = !out.empty();
            continue;
        }
        if (gap) out += ' ';
        gap = false;
        out.append(text.substr(start, i - start));
    }
    return out;
}

// Counts after tidying, so extra spacing costs nothing. A character outside the basic plane, such
// as most emoji, counts as 2.
int64_t letters(std::string_view text) {
    const std::string t = tidy(text);
    return icu::UnicodeString::fromUTF8(icu::StringPiece(t.data(), static_cast<int32_t>(t.size()))).length();
}

// Equal bytes settle it at once; otherwise both sides are compared in NFC, so "e" followed by
// U+0301 equals the single character "é". If ICU reports a failure, texts with different bytes
// count as different.
bool same(std::string_view a, std::string_view b) {
    if (a == b) return true;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return false;
    auto normal = [&](std::string_view s) {
        icu::UnicodeString u = nfc->normalize(icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size()))), status);
        return u;
    };
    const icu::UnicodeString na = normal(a), nb = normal(b);
    return U_SUCCESS(status) && na == nb;
}

namespace {
bool among(const std::string& id, const std::vector<std::string>& known) {
    return std::any_of(known.begin(), known.end(), [&](const std::string& k) { return same(k, id); });
}
}  // namespace

// Adding shows Custom whatever is saved. A saved id that is neither Custom nor in `known` comes
// out as "", the pick that follows the default.
std::string picked(const std::string& own, const std::vector<std::string>& known, bool adding) {
    if (adding) return custom;
    if (same(own, custom) || among(own, known)) return own;
    return "";
}

// The empty pick must be handled before the last line, which takes any id left over for a built-in
// style.
ReplyWordsKind kind(const std::string& picked, const std::string& defaultWords) {
    if (same(picked, custom)) return ReplyWordsKind::custom;
    if (picked.empty()) return defaultWords.empty() ? ReplyWordsKind::nothing : ReplyWordsKind::follows;
    if (same(picked, standard)) return ReplyWordsKind::nothing;
    return ReplyWordsKind::preset;
}

// Own words are tidied because changed() and mayWrite() set them against a tidied draft; otherwise
// spacing alone could pass for an edit.
std::string savedWords(const std::string& picked, const std::string& own, const std::string& effective) {
    return same(picked, custom) ? tidy(own) : effective;
}

// No draft means no change, but a draft emptied by the user is one when there were saved words.
bool changed(const std::optional<std::string>& draft, const std::string& saved) {
    return draft && !same(tidy(*draft), saved);
}

// The length is checked first, for every preset: with a limit of 600, 601 letters are refused
// whatever the pick. After that, Custom needs words, while the empty pick and "default" must have
// none.
std::optional<std::string> problem(const std::string& preset, const std::string& text, int64_t longest) {
    const std::string t = tidy(text);
    const int64_t n = letters(t);
    if (n > longest)
        return "Keep the words under " + std::to_string(longest) + " letters. They are " + std::to_string(n) +
               " now, so nothing was changed.";
    if (same(preset, custom))
        return t.empty() ? std::optional<std::string>("Write your own words, or pick a built-in style. Nothing was changed.")
                         : std::nullopt;
    if (preset.empty())
        return t.empty() ? std::nullopt
                         : std::optional<std::string>(
                               "A bot that follows the default has no words of its own: pick a style first, or Custom to "
                               "write your own. Nothing was changed.");
    if (same(preset, standard))
        return t.empty() ? std::nullopt
                         : std::optional<std::string>(
                               "Default has no words to edit: pick Custom to write your own. Nothing was changed.");
    // A built-in style takes any words within the limit, and none at all is fine too.
    return std::nullopt;
}

// An empty box gets no message, though problem() would ask for words when the pick is Custom.
std::optional<std::string> typedProblem(const std::string& picked, const std::optional<std::string>& draft, int64_t longest) {
    if (!draft || tidy(*draft).empty()) return std::nullopt;
    return problem(picked, *draft, longest);
}

// Stricter than problem(): the draft must also hold words that differ from the saved ones. For the
// empty pick and "default" this is false for any draft, as problem() refuses words there.
bool mayWrite(const std::string& picked, const std::optional<std::string>& draft, const std::string& saved, int64_t longest) {
    if (!draft) return false;
    const std::string t = tidy(*draft);
    return !same(t, saved) && !t.empty() && !problem(picked, *draft, longest);
}

// Custom is tested before the list so that it gets its own sentence. Words held under an empty or
// unlisted preset are not reported.
std::optional<ReplyStyleDropped> lost(const BotReplyStyle& by, const std::vector<std::string>& known) {
    if (by.text.empty()) return std::nullopt;
    if (same(by.preset, custom)) return ReplyStyleDropped{by.preset, by.text, "Your own words were dropped."};
    if (among(by.preset, known)) return ReplyStyleDropped{by.preset, by.text, "Your edited words were dropped."};
    return std::nullopt;
}

}  // namespace ReplyStyleRules

}  // namespace velto::kit
