#include "Platform/foundation/Json.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/foundation/ByteSet.h"
#include "Platform/foundation/Date.h"

namespace velto::platform::json {

using Kind = DecodeError::Kind;

std::string DecodeError::message() const { return path.empty() ? description : path + ": " + description; }

std::string PathStep::text() const {
    std::vector<const PathStep*> steps;
    for (const PathStep* s = this; s; s = s->parent) steps.push_back(s);
    std::string out;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        const PathStep* s = *it;
        if (s->index >= 0) {
            out += "[" + std::to_string(s->index) + "]";
        } else if (!s->key.empty()) {
            if (!out.empty()) out += '.';
            out += s->key;
        }
    }
    return out;
}

namespace {

const char* typeName(simdjson::dom::element_type t) {
    using T = simdjson::dom::element_type;
    switch (t) {
    case T::ARRAY: return "an array";
    case T::OBJECT: return "an object";
    case T::INT64:
    case T::UINT64:
    case T::DOUBLE: return "a number";
    case T::STRING: return "a text";
    case T::BOOL: return "a true or false";
    case T::NULL_VALUE: return "null";
    }
    return "something else";
}

using TapeRef = simdjson::internal::tape_ref;

// The nulls that stand for numbers that don't fit, by document: sorted tape positions. Only the
// documents of this thread's leased parsers are here, and only while they hold such a number.
struct UnfitNumbers {
    const simdjson::dom::document* doc;
    std::vector<size_t> tapeIndex;
};
thread_local std::vector<UnfitNumbers> unfitNumbers;

void forgetUnfitNumbers(const simdjson::dom::document* doc) {
    std::erase_if(unfitNumbers, [&](const UnfitNumbers& u) { return u.doc == doc; });
}

}  // namespace

bool isUnfitNumber(simdjson::dom::element e) {
    if (unfitNumbers.empty() || !e.is_null()) return false;
    const auto ref = std::bit_cast<TapeRef>(e);
    for (const auto& u : unfitNumbers)
        if (u.doc == ref.doc) return std::binary_search(u.tapeIndex.begin(), u.tapeIndex.end(), ref.json_index);
    return false;
}

void Val::fail(Kind kind, std::string description) const {
    throw DecodeFailure(DecodeError{kind, step_.text(), std::move(description)});
}

DecodeError Val::wrongTypeError(std::string_view expected) const {
    return DecodeError{Kind::wrongType, step_.text(),
                       "Expected " + std::string(expected) + " but found " +
                           (isUnfitNumber() ? "a number that doesn't fit" : typeName(e_.type())) + " instead."};
}

void Val::wrongType(std::string_view expected) const { throw DecodeFailure(wrongTypeError(expected)); }

std::optional<int64_t> Val::integer() const {
    using T = simdjson::dom::element_type;
    switch (e_.type()) {
    case T::INT64: return int64_t(e_.get_int64().value_unsafe());
    case T::UINT64: {
        uint64_t u = e_.get_uint64().value_unsafe();
        if (u > uint64_t(INT64_MAX)) return std::nullopt;
        return int64_t(u);
    }
    case T::DOUBLE: {
        double d = e_.get_double().value_unsafe();
        if (!std::isfinite(d) || d != std::floor(d) || d < -9.2233720368547758e18 || d >= 9.2233720368547758e18)
            return std::nullopt;
        return int64_t(d);
    }
    default: return std::nullopt;
    }
}

std::string_view Val::stringView() const {
    auto s = e_.get_string();
    if (s.error()) wrongType("a text");
    return s.value_unsafe();
}

bool Val::boolean() const {
    auto b = e_.get_bool();
    if (b.error()) wrongType("a true or false");
    return b.value_unsafe();
}

double Val::number() const {
    using T = simdjson::dom::element_type;
    switch (e_.type()) {
    case T::INT64: return double(e_.get_int64().value_unsafe());
    case T::UINT64: return double(e_.get_uint64().value_unsafe());
    case T::DOUBLE: return e_.get_double().value_unsafe();
    default: wrongType("a number");
    }
}

int64_t Val::int64() const {
    if (!e_.is_number()) wrongType("a whole number");
    auto n = integer();
    if (!n) fail(Kind::corrupted, "Parsed number does not fit a whole number.");
    return *n;
}

Obj Val::object() const {
    auto o = e_.get_object();
    if (o.error()) wrongType("an object");
    return Obj(o.value_unsafe(), step_);
}

Arr Val::array() const {
    auto a = e_.get_array();
    if (a.error()) wrongType("an array");
    return Arr(a.value_unsafe(), step_);
}

Val Arr::at(size_t i) const {
    auto e = a_.at(i);
    if (e.error()) throw DecodeFailure(DecodeError{Kind::missingKey, step_.text(), "Index out of range."});
    return Val(e.value_unsafe(), PathStep{&step_, {}, int64_t(i)});
}

std::optional<Val> Obj::find(std::string_view key) const {
    auto e = o_.at_key(key);
    if (e.error()) return std::nullopt;
    return Val(e.value_unsafe(), PathStep{&step_, key, -1});
}

bool Obj::hasValue(std::string_view key) const {
    auto v = find(key);
    return v && !v->isNull();
}

Val Obj::need(std::string_view key) const {
    auto v = find(key);
    if (!v) {
        PathStep here{&step_, key, -1};
        throw DecodeFailure(DecodeError{Kind::missingKey, here.text(), "No value for the key \"" + std::string(key) + "\"."});
    }
    if (v->isNull()) v->fail(Kind::wrongType, "Expected a value but found null instead.");
    return *v;
}

void Obj::fail(Kind kind, std::string description) const {
    throw DecodeFailure(DecodeError{kind, step_.text(), std::move(description)});
}

std::optional<Date> Obj::lenientTime(std::string_view key) const {
    auto v = find(key);
    if (!v || !v->isString()) return std::nullopt;
    std::string_view s = v->element().get_string().value_unsafe();
    if (auto d = iso8601::withFraction(s)) return d;
    return iso8601::withoutFraction(s);
}

std::optional<Date> parseHubTime(std::string_view text) {
    if (auto d = iso8601::fast(text)) return d;
    if (auto d = iso8601::withFraction(text)) return d;
    return iso8601::withoutFraction(text);
}

Date Decode<Date>::read(const Val& v) {
    std::string_view s = v.stringView();
    if (auto d = parseHubTime(s)) return *d;
    v.fail(Kind::corrupted, "Not an ISO 8601 time: " + std::string(s));
}

namespace {

// A number that doesn't fit can't be passed on as it came, so the value holding it doesn't read.
template <class J>
J toNlohmann(const Val& v) {
    const simdjson::dom::element e = v.element();
    using T = simdjson::dom::element_type;
    switch (e.type()) {
    case T::ARRAY: {
        J out = J::array();
        simdjson::dom::array a = e.get_array().value_unsafe();
        Arr(a, v.step()).forEach([&](const Val& x) { out.push_back(toNlohmann<J>(x)); });
        return out;
    }
    case T::OBJECT: {
        J out = J::object();
        Obj(e.get_object().value_unsafe(), v.step()).forEach([&](std::string_view k, const Val& x) {
            out[std::string(k)] = toNlohmann<J>(x);
        });
        return out;
    }
    case T::INT64: return J(e.get_int64().value_unsafe());
    case T::UINT64: return J(e.get_uint64().value_unsafe());
    case T::DOUBLE: return J(e.get_double().value_unsafe());
    case T::STRING: return J(std::string(e.get_string().value_unsafe()));
    case T::BOOL: return J(e.get_bool().value_unsafe());
    case T::NULL_VALUE:
        if (v.isUnfitNumber()) v.wrongType("a JSON value");
        return J(nullptr);
    }
    return J();
}

}  // namespace

nlohmann::json Decode<nlohmann::json>::read(const Val& v) { return toNlohmann<nlohmann::json>(v); }
nlohmann::ordered_json Decode<nlohmann::ordered_json>::read(const Val& v) { return toNlohmann<nlohmann::ordered_json>(v); }

namespace detail {

namespace {
// One reusable parser per thread; a read that nests inside another gets a parser of its own.
struct ParserPool {
    std::vector<simdjson::dom::parser*> free;
    ~ParserPool() {
        for (auto* p : free) delete p;
    }
};
thread_local ParserPool pool;
}  // namespace

simdjson::dom::parser* leaseParser() {
    if (!pool.free.empty()) {
        auto* p = pool.free.back();
        pool.free.pop_back();
        return p;
    }
    return new simdjson::dom::parser();
}

void returnParser(simdjson::dom::parser* p) {
    forgetUnfitNumbers(&p->doc);
    if (pool.free.size() < 4) {
        pool.free.push_back(p);
    } else {
        delete p;
    }
}

namespace {
// The bytes with simdjson's padding after them, in one buffer per thread that only grows, so a large
// reply isn't copied into a fresh allocation on every read. The DOM keeps no pointer into it.
thread_local std::vector<char> paddedBytes;

// The bytes in the padded buffer (where they may already be), with the padding after them.
std::string_view intoPaddedBuffer(std::string_view bytes) {
    const size_t need = bytes.size() + simdjson::SIMDJSON_PADDING;
    if (paddedBytes.size() < need) paddedBytes.resize(need);
    if (bytes.data() != paddedBytes.data()) std::copy(bytes.begin(), bytes.end(), paddedBytes.begin());
    std::fill_n(paddedBytes.begin() + static_cast<std::ptrdiff_t>(bytes.size()), simdjson::SIMDJSON_PADDING, '\0');
    return {paddedBytes.data(), bytes.size()};
}

std::string refusalWords(simdjson::error_code error) {
    return std::string("The data isn't valid JSON (") + simdjson::error_message(error) + ").";
}

// Worded once per error: a reader that tries many records on the same bytes refuses them many times.
Result<simdjson::dom::element, DecodeError> refused(simdjson::error_code error) {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> out;
        for (int e = 0; e < simdjson::NUM_ERROR_CODES; ++e) out.push_back(refusalWords(static_cast<simdjson::error_code>(e)));
        return out;
    }();
    const auto at = static_cast<std::size_t>(error);
    return DecodeError{Kind::syntax, "", at < words.size() ? words[at] : refusalWords(error)};
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Digits compared as numbers (neither has leading zeros).
bool atMost(std::string_view digits, std::string_view limit) {
    return digits.size() != limit.size() ? digits.size() < limit.size() : digits <= limit;
}

// A number token of JSON's grammar that simdjson refuses only for its size: an integer past 64 bits, or
// a value whose magnitude passes the largest double. A value too small for a double reads as 0.
bool overflows(std::string_view token) {
    const bool negative = token.front() == '-';
    std::size_t i = negative ? 1 : 0;
    const std::size_t intStart = i;
    while (i < token.size() && isDigit(token[i])) ++i;
    const std::string_view intDigits = token.substr(intStart, i - intStart);
    if (i == token.size()) return !atMost(intDigits, negative ? "9223372036854775808" : "18446744073709551615");
    double value = 0;
    const auto r = std::from_chars(token.data(), token.data() + token.size(), value);
    if (r.ec != std::errc::result_out_of_range) return false;
    // Out of range either way: the decimal exponent of the first significant digit tells which way.
    std::string_view fraction;
    if (token[i] == '.') {
        const std::size_t from = ++i;
        while (i < token.size() && isDigit(token[i])) ++i;
        fraction = token.substr(from, i - from);
    }
    int64_t exponent = 0;
    if (i < token.size()) {  // e or E
        ++i;
        const bool down = token[i] == '-';
        if (token[i] == '+' || token[i] == '-') ++i;
        for (; i < token.size(); ++i) exponent = std::min<int64_t>(exponent * 10 + (token[i] - '0'), int64_t{1} << 40);
        if (down) exponent = -exponent;
    }
    const std::size_t lead = intDigits.find_first_not_of('0');
    if (lead != std::string_view::npos) return exponent + int64_t(intDigits.size() - lead) > 0;
    const std::size_t fracLead = fraction.find_first_not_of('0');
    if (fracLead == std::string_view::npos) return false;
    return exponent - int64_t(fracLead) > 0;
}

// The length of a number of JSON's grammar at the start of `s`, or 0.
std::size_t numberLength(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && s[i] == '-') ++i;
    if (i == s.size() || !isDigit(s[i])) return 0;
    if (s[i] == '0') ++i;
    else while (i < s.size() && isDigit(s[i])) ++i;
    if (i < s.size() && s[i] == '.') {
        if (++i == s.size() || !isDigit(s[i])) return 0;
        while (i < s.size() && isDigit(s[i])) ++i;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        if (++i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (i == s.size() || !isDigit(s[i])) return 0;
        while (i < s.size() && isDigit(s[i])) ++i;
    }
    return i;
}

// Writes "null" over each number that doesn't fit (no such number is shorter than four bytes, so the
// text keeps its length) and gives which of the document's nulls, counted in order, stand for one.
std::vector<std::size_t> nullUnfitNumbers(char* bytes, std::size_t size) {
    // The scan jumps through byte tables to the next byte that matters: a text's end or escape inside
    // one, a text's start, an "n" or a number's start outside.
    static constexpr ByteSet textMarks("\"\\");
    static constexpr ByteSet tokenStarts = ByteSet("\"n-").add('0', '9');
    static constexpr ByteSet numberBytes = ByteSet("-+.eE").add('0', '9');
    const std::string_view text(bytes, size);
    std::vector<std::size_t> ordinals;
    std::size_t nulls = 0;
    bool inText = false;
    for (std::size_t i = 0; i < size;) {
        if (inText) {
            i = textMarks.find(text, i);
            if (i == std::string_view::npos) break;
            if (bytes[i] == '"') inText = false;
            i += bytes[i] == '\\' ? 2 : 1;
            continue;
        }
        i = tokenStarts.find(text, i);
        if (i == std::string_view::npos) break;
        if (bytes[i] == '"' || bytes[i] == 'n') {
            if (bytes[i] == '"') inText = true;
            else ++nulls;
            ++i;
            continue;
        }
        const std::size_t end = numberBytes.span(text, i);
        const std::string_view token(bytes + i, end - i);
        // Four bytes hold at most 9e99, which fits: only a longer token is read.
        if (token.size() > 4 && numberLength(token) == token.size() && overflows(token)) {
            std::fill(bytes + i, bytes + end, ' ');
            std::copy_n("null", 4, bytes + i);
            ordinals.push_back(nulls++);
        }
        i = end;
    }
    return ordinals;
}

// The tape positions of the document's nulls that are in `ordinals` (its nulls counted in order).
std::vector<size_t> tapePositions(const simdjson::dom::document& doc, const std::vector<std::size_t>& ordinals) {
    using simdjson::internal::tape_type;
    std::vector<size_t> out;
    const size_t end = size_t(doc.tape[0] & simdjson::internal::JSON_VALUE_MASK);
    std::size_t nulls = 0;
    for (size_t i = 1; i < end && out.size() < ordinals.size(); ++i) {
        switch (tape_type(doc.tape[i] >> 56)) {
        case tape_type::NULL_VALUE:
            if (ordinals[out.size()] == nulls++) out.push_back(i);
            break;
        case tape_type::INT64:
        case tape_type::UINT64:
        case tape_type::DOUBLE: ++i; break;  // the value takes the next word
        default: break;
        }
    }
    return out;
}

// A number that doesn't fit costs only its own value: it is read again as an unreadable null.
Result<simdjson::dom::element, DecodeError> parseWithUnfitNumbers(simdjson::dom::parser& parser, std::string_view bytes,
                                                                  simdjson::error_code first) {
    const std::string_view copy = intoPaddedBuffer(bytes);
    const auto ordinals = nullUnfitNumbers(paddedBytes.data(), copy.size());
    if (ordinals.empty()) return refused(first);
    auto r = parser.parse(copy.data(), copy.size(), false);
    if (r.error()) return refused(first);
    auto positions = tapePositions(parser.doc, ordinals);
    unfitNumbers.push_back(UnfitNumbers{&parser.doc, std::move(positions)});
    return r.value_unsafe();
}

Result<simdjson::dom::element, DecodeError> parsed(simdjson::dom::parser& parser, std::string_view bytes,
                                                   simdjson::simdjson_result<simdjson::dom::element> r) {
    if (!r.error()) return r.value_unsafe();
    if (r.error() == simdjson::NUMBER_ERROR)
        return parseWithUnfitNumbers(parser, bytes, r.error());
    return refused(r.error());
}
}  // namespace

Result<simdjson::dom::element, DecodeError> parseInto(simdjson::dom::parser*& parser, std::string_view bytes, bool padded) {
    forgetUnfitNumbers(&parser->doc);
    if (padded) return parsed(*parser, bytes, parser->parse(bytes.data(), bytes.size(), false));
    const std::string_view copy = intoPaddedBuffer(bytes);
    return parsed(*parser, copy, parser->parse(copy.data(), copy.size(), false));
}

}  // namespace detail
}  // namespace velto::platform::json
