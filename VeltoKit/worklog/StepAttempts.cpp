/*
 * Finds the routes a tool says it tried and sums them up in a line, and works out which approvals
 * a turn's steps show answered. attemptsOf() first tries the output as one JSON object, then goes
 * line by line through two looser forms; both JSON forms share fromList(). attemptsLine() turns
 * the resulting list into words. For approvals, approvalAnswers() builds a map by id from the
 * steps, and approvalChip() looks an id up there before it turns to the waiting ones.
 */
#include "VeltoKit/worklog/StepAttempts.h"

#include <charconv>
#include <cmath>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/worklog/StepText.h"
#include "VeltoKit/worklog/WorkRegex.h"

namespace velto::kit::Steps {
namespace {

// Holds for JSON lists and for "tried:" lines alike.
constexpr std::size_t maxAttempts = 12;

using Object = AcpToolCard::Value::Object;
using Array = AcpToolCard::Value::Array;

// The pointer leads into the object, which must outlive its use; null means the key is absent.
const AcpToolCard::Value* member(const Object& o, const char* key) {
    auto it = o.find(key);
    return it == o.end() ? nullptr : &it->second;
}

// The order of the keys is their priority: the first one that yields a text wins, even if later
// ones are present too.
std::optional<std::string> firstText(const Object& o, std::initializer_list<const char*> keys) {
    for (const char* k : keys)
        if (auto t = stringValue(member(o, k))) return t;
    return std::nullopt;
}

std::vector<Attempt> fromList(const Array& list) {
    std::vector<Attempt> out;
    for (const auto& element : list) {
        // Counts the attempts kept, not the elements seen, so entries skipped below for want of an
        // object or a route don't use up the limit.
        if (out.size() == maxAttempts) break;
        const auto* o = std::get_if<Object>(&element.value);
        if (!o) continue;
        auto route = firstText(*o, {"route", "name"});
        if (!route) continue;
        Attempt a;
        a.route = *cut(route, 60);
        if (auto ms = doubleValue(member(*o, "ms")); ms && std::isfinite(*ms)) {
            const double r = std::round(*ms);
            // Converting a double outside the int64_t range is undefined, so the rounded value is
            // checked against 2^63 on both sides first. 12.6 is stored as 13, while 1e19 leaves
            // a.ms untouched.
            if (r > -9.2233720368547758e18 && r < 9.2233720368547758e18) a.ms = static_cast<int64_t>(r);
        }
        a.verdict = verdictOf(firstText(*o, {"verdict", "status", "result"}).value_or(""));
        a.reason = cut(firstText(*o, {"reason", "why", "detail"}), 120);
        out.push_back(std::move(a));
    }
    return out;
}

// Only the text is lowercased, so the word must be passed in lower case.
bool containsIgnoringCase(std::string_view text, std::string_view word) {
    return platform::lowercased(text).find(word) != std::string::npos;
}

}  // namespace

std::optional<AcpToolCard::Value> jsonOf(std::string_view text) {
    auto v = platform::json::decodeWith<AcpToolCard::Value>(text, [](const platform::json::Val& v) { return AcpToolCard::Value::read(v); });
    if (!v) return std::nullopt;
    return std::move(v.value());
}

// The forms are tried from strictest to loosest. JSON without an "attempts" array still falls
// through to the search by line, where the first line that yields an attempt decides.
std::optional<std::vector<Attempt>> attemptsOf(std::string_view output) {
    const std::string_view text = platform::trimWhitespace(output);
    if (text.empty()) return std::nullopt;
    if (auto whole = jsonOf(text))
        if (const auto* o = std::get_if<Object>(&whole->value))
            if (const auto* list = member(*o, "attempts"); list && std::get_if<Array>(&list->value)) {
                auto attempts = fromList(std::get<Array>(list->value));
                // An object with an "attempts" array settles the matter even when no entry is
                // usable; its lines are not searched.
                if (attempts.empty()) return std::nullopt;
                return attempts;
            }
    static const worklog::Regex attemptsLead(R"(^(?i)attempts:\s*\[)");
    std::size_t from = 0;
    while (from <= text.size()) {
        std::size_t nl = text.find('\n', from);
        // The last line has no line feed, so it runs to the end of the text. `from` then becomes
        // size + 1, which ends the loop.
        if (nl == std::string_view::npos) nl = text.size();
        const std::string_view line = platform::trimWhitespace(text.substr(from, nl - from));
        from = nl + 1;
        if (attemptsLead.search(line)) {
            // The pattern allows only the label and white space before the bracket, so find()
            // lands on the one it matched. The list has to close on this same line; if it doesn't
            // read or has no usable entry, the search goes on with the next line.
            if (auto list = jsonOf(line.substr(line.find('['))))
                if (const auto* a = std::get_if<Array>(&list->value)) {
                    auto attempts = fromList(*a);
                    if (!attempts.empty()) return attempts;
                }
            continue;
        }
        if (platform::lowercased(platform::graphemePrefix(line, 6)).starts_with("tried:")) {
            std::vector<Attempt> attempts;
            std::string_view rest = line.substr(6);
            // For "Tried: a | b" the pieces are " a" and "b". The last piece has no bar, and
            // substr() with npos takes the whole rest, so it is read before the loop breaks.
            // Pieces that don't read as an attempt are passed over.
            while (true) {
                const std::size_t bar = rest.find(" | ");
                if (auto a = attemptOf(rest.substr(0, bar)); a && attempts.size() < maxAttempts) attempts.push_back(std::move(*a));
                if (bar == std::string_view::npos) break;
                rest = rest.substr(bar + 3);
            }
            if (!attempts.empty()) return attempts;
        }
    }
    return std::nullopt;
}

// Attempts with any other verdict are neither counted nor numbered. Blocked, another verdict, then
// worked gives "2 routes tried, 2nd worked". The first that worked is named, and an empty list
// gives "0 routes tried, none worked".
std::string attemptsLine(const std::vector<Attempt>& attempts) {
    std::vector<const Attempt*> tried;
    for (const auto& a : attempts)
        if (a.verdict == AttemptVerdict::worked || a.verdict == AttemptVerdict::blocked || a.verdict == AttemptVerdict::empty)
            tried.push_back(&a);
    const std::size_t n = tried.size();
    const std::string head = n == 1 ? "1 route tried" : std::to_string(n) + " routes tried";
    for (std::size_t k = 0; k < n; ++k)
        if (tried[k]->verdict == AttemptVerdict::worked)
            return n == 1 ? "1 route tried, it worked" : head + ", " + ordinal(static_cast<int64_t>(k) + 1) + " worked";
    return head + ", none worked";
}

std::string numberWords(double value) {
    // Below 1e15 a whole double is exact and fits the integer type, so 3.0 becomes "3". Without
    // the bound, the cast could overflow for huge values.
    if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 1e15)
        return std::to_string(static_cast<int64_t>(value));
    char buf[64];
    // With no precision given, to_chars writes the shortest text that reads back as the same
    // double, such as "2.5", and 64 characters are ample for that.
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

// Steps are taken in order and a later answer replaces an earlier one for the same id. A check
// whose text holds neither phrase adds nothing and leaves an earlier answer in place.
std::map<std::string, VeltoCard::Chip> approvalAnswers(const std::vector<ToolStep>& steps) {
    std::map<std::string, VeltoCard::Chip> out;
    for (const auto& s : steps) {
        if (s.veltoDoor != "approval_check" || !s.isDone || !s.card || !s.card->args || s.card->args->empty()) continue;
        auto it = s.card->args->find("approval_id");
        if (it == s.card->args->end()) continue;
        std::optional<std::string> id;
        // Written locale-free, so that a numeric id matches the waiting ids as the hub sends them.
        if (const auto* t = std::get_if<std::string>(&it->second.value)) id = *t;
        else if (const auto* d = std::get_if<double>(&it->second.value)) id = numberWords(*d);
        else if (const auto* b = std::get_if<bool>(&it->second.value)) id = *b ? "On" : "Off";
        if (!id) continue;
        std::string joined;
        // The line feed between texts keeps a phrase from forming across two of them, as "said"
        // and " yes" would if simply joined.
        for (const auto& t : s.texts()) joined += (joined.empty() ? "" : "\n") + t;
        if (containsIgnoringCase(joined, "said yes")) out.insert_or_assign(*id, VeltoCard::Chip{"You said yes", CardTone::ok});
        else if (containsIgnoringCase(joined, "said no")) out.insert_or_assign(*id, VeltoCard::Chip{"You said no", CardTone::bad});
    }
    return out;
}

// A found answer comes before the waiting set, so an approval still listed as waiting shows its
// answer once a check has reported it.
std::optional<VeltoCard::Chip> approvalChip(const std::optional<std::string>& approvalId,
                                            const std::map<std::string, VeltoCard::Chip>& answers,
                                            const StepContext& context) {
    if (!approvalId) return std::nullopt;
    if (auto it = answers.find(*approvalId); it != answers.end()) return it->second;
    if (context.waiting.contains(*approvalId)) return VeltoCard::Chip{"Waiting for you", CardTone::warn};
    return std::nullopt;
}

}  // namespace velto::kit::Steps
