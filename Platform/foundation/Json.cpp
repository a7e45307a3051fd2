#include "Platform/foundation/Json.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <nlohmann/json.hpp>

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

}  // namespace

void Val::fail(Kind kind, std::string description) const {
    throw DecodeFailure(DecodeError{kind, step_.text(), std::move(description)});
}

void Val::wrongType(std::string_view expected) const {
    fail(Kind::wrongType, "Expected " + std::string(expected) + " but found " + typeName(e_.type()) + " instead.");
}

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

template <class J>
J toNlohmann(simdjson::dom::element e) {
    using T = simdjson::dom::element_type;
    switch (e.type()) {
    case T::ARRAY: {
        J out = J::array();
        simdjson::dom::array a = e.get_array().value_unsafe();
        for (auto x : a) out.push_back(toNlohmann<J>(x));
        return out;
    }
    case T::OBJECT: {
        J out = J::object();
        simdjson::dom::object o = e.get_object().value_unsafe();
        for (auto f : o) out[std::string(f.key)] = toNlohmann<J>(f.value);
        return out;
    }
    case T::INT64: return J(e.get_int64().value_unsafe());
    case T::UINT64: return J(e.get_uint64().value_unsafe());
    case T::DOUBLE: return J(e.get_double().value_unsafe());
    case T::STRING: return J(std::string(e.get_string().value_unsafe()));
    case T::BOOL: return J(e.get_bool().value_unsafe());
    case T::NULL_VALUE: return J(nullptr);
    }
    return J();
}

}  // namespace

nlohmann::json Decode<nlohmann::json>::read(const Val& v) { return toNlohmann<nlohmann::json>(v.element()); }
nlohmann::ordered_json Decode<nlohmann::ordered_json>::read(const Val& v) {
    return toNlohmann<nlohmann::ordered_json>(v.element());
}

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

Result<simdjson::dom::element, DecodeError> parsed(simdjson::simdjson_result<simdjson::dom::element> r) {
    if (r.error()) {
        return DecodeError{Kind::syntax, "", std::string("The data isn't valid JSON (") + simdjson::error_message(r.error()) + ")."};
    }
    return r.value_unsafe();
}
}  // namespace

Result<simdjson::dom::element, DecodeError> parseInto(simdjson::dom::parser*& parser, std::string_view bytes, bool padded) {
    if (padded) return parsed(parser->parse(bytes.data(), bytes.size(), false));
    const size_t need = bytes.size() + simdjson::SIMDJSON_PADDING;
    if (paddedBytes.size() < need) paddedBytes.resize(need);
    std::copy(bytes.begin(), bytes.end(), paddedBytes.begin());
    std::fill_n(paddedBytes.begin() + static_cast<std::ptrdiff_t>(bytes.size()), simdjson::SIMDJSON_PADDING, '\0');
    return parsed(parser->parse(paddedBytes.data(), bytes.size(), false));
}

}  // namespace detail
}  // namespace velto::platform::json
