#pragma once
// Reading JSON records: simdjson's DOM under four reading rules (required, optional, lenient,
// lenient list), so that a record's reader reads like its key table:
//
//   Chat Chat::read(const json::Obj& o) {
//       return Chat{o.required<std::string>("id"), o.optional<std::string>("title"),
//                   o.lenientTime("updatedAt"), o.lenientList<Member>("members")};
//   }
//
// Readers throw DecodeFailure inside a decode; `decode` turns it into a Result at the edge.
// Nothing read keeps pointers into the parser: strings are copied out.

#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <simdjson.h>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"

namespace velto::platform::json {

struct DecodeFailure : std::exception {
    DecodeError error;
    explicit DecodeFailure(DecodeError e) : error(std::move(e)) {}
    const char* what() const noexcept override { return error.description.c_str(); }
};

// One step of a coding path; chained through parents on the stack, made into text only on failure.
struct PathStep {
    const PathStep* parent = nullptr;
    std::string_view key;
    int64_t index = -1;
    std::string text() const;
};

class Obj;
class Arr;
class Val;

// The rows of a list whose rows may come in a newer shape: the value must be a list (else the read
// fails); rows that fail are dropped, the rest keep their order. `dropped`, when given, counts the rows
// left out. `reader` takes a row's `const Val&` or, for rows that are objects, its `const Obj&`.
template <class T, class F>
std::vector<T> readableRows(const Val& list, F&& reader, size_t* dropped = nullptr);
template <class T>
std::vector<T> readableRows(const Val& list, size_t* dropped = nullptr);

namespace detail {
// Stands for the value `f()` makes: emplacing it builds that value in its slot of a container rather
// than moving a finished one in, which matters for large records.
template <class F>
struct Deferred {
    F f;
    operator std::invoke_result_t<F&>() { return f(); }
};
template <class F>
Deferred(F) -> Deferred<F>;
}  // namespace detail


// For readers of the bare DOM: the document holds a number too large for 64 bits or for a double as a
// null, so a null there is a real null only when it isn't such a number (which is a value that doesn't
// read, of the wrong type wherever it stands).
bool isUnfitNumber(simdjson::dom::element e);
inline bool isNull(simdjson::dom::element e) { return e.is_null() && !isUnfitNumber(e); }

class Val {
public:
    Val(simdjson::dom::element e, PathStep step) : e_(e), step_(step) {}

    simdjson::dom::element_type type() const { return e_.type(); }
    // A number too large for 64 bits or for a double is held as null in the DOM, but reads as none of
    // the types: it is a value that doesn't read, not a missing one.
    bool isNull() const { return json::isNull(e_); }
    bool isUnfitNumber() const { return json::isUnfitNumber(e_); }
    bool isString() const { return e_.is_string(); }
    bool isBool() const { return e_.is_bool(); }
    bool isObject() const { return e_.is_object(); }
    bool isArray() const { return e_.is_array(); }
    bool isNumber() const { return e_.is_number(); }
    // A number with an integer value that fits a signed 64-bit integer (5 and 5.0, not 5.5).
    std::optional<int64_t> integer() const;

    std::string_view stringView() const;  // throws wrongType
    bool boolean() const;
    double number() const;
    int64_t int64() const;
    Obj object() const;
    Arr array() const;

    template <class T>
    T as() const { return Decode<T>::read(*this); }

    std::string path() const { return step_.text(); }
    const PathStep& step() const { return step_; }
    simdjson::dom::element element() const { return e_; }

    [[noreturn]] void fail(DecodeError::Kind kind, std::string description) const;
    [[noreturn]] void wrongType(std::string_view expected) const;
    // The failure wrongType throws, for a caller that returns it instead.
    DecodeError wrongTypeError(std::string_view expected) const;

private:
    simdjson::dom::element e_;
    PathStep step_;
};

class Arr {
public:
    Arr(simdjson::dom::array a, PathStep step) : a_(a), step_(step) {}
    size_t size() const { return a_.size(); }
    Val at(size_t i) const;
    template <class F>
    void forEach(F&& f) const {
        int64_t i = 0;
        for (auto e : a_) f(Val(e, PathStep{&step_, {}, i++}));
    }

private:
    simdjson::dom::array a_;
    PathStep step_;
};

class Obj {
public:
    Obj(simdjson::dom::object o, PathStep step) : o_(o), step_(step) {}

    // The value under a key; nothing when the key is missing (a JSON null is a value).
    std::optional<Val> find(std::string_view key) const;
    bool has(std::string_view key) const { return find(key).has_value(); }
    // A key present with a value other than null.
    bool hasValue(std::string_view key) const;

    // required: present, of the right type; otherwise the record fails.
    template <class T>
    T required(std::string_view key) const {
        return Decode<T>::read(need(key));
    }
    template <class T, class F>
    T required(std::string_view key, F&& reader) const {
        return callReader<T>(need(key), reader);
    }

    // optional: missing or null gives none; a value of the wrong type fails the record.
    template <class T>
    std::optional<T> optional(std::string_view key) const {
        return optionalWith<T>(key, [](const Val& v) { return Decode<T>::read(v); });
    }
    template <class T>
    T optional(std::string_view key, T fallback) const {
        auto v = optional<T>(key);
        return v ? std::move(*v) : std::move(fallback);
    }
    template <class T, class F>
    std::optional<T> optionalWith(std::string_view key, F&& reader) const {
        auto v = find(key);
        if (!v || v->isNull()) return std::nullopt;
        return callReader<T>(*v, reader);
    }

    // lenient: missing, null, the wrong type or a nested failure gives none; reading goes on.
    template <class T>
    std::optional<T> lenient(std::string_view key) const {
        return lenientWith<T>(key, [](const Val& v) { return Decode<T>::read(v); });
    }
    template <class T>
    T lenient(std::string_view key, T fallback) const {
        auto v = lenient<T>(key);
        return v ? std::move(*v) : std::move(fallback);
    }
    template <class T, class F>
    std::optional<T> lenientWith(std::string_view key, F&& reader) const {
        auto v = find(key);
        if (!v || v->isNull()) return std::nullopt;
        try {
            return callReader<T>(*v, reader);
        } catch (const DecodeFailure&) {
            return std::nullopt;
        }
    }

    // lenient list: anything but a list gives an empty list; rows that fail are dropped, the rest keep
    // their order. `dropped`, when given, counts the rows left out.
    template <class T>
    std::vector<T> lenientList(std::string_view key, size_t* dropped = nullptr) const {
        // A record read from an object takes its rows as objects, so a row of another type drops untried.
        if constexpr (requires { Decode<T>::fromObject; })
            return lenientListWith<T>(key, [](const Obj& o) { return T::read(o); }, dropped);
        else
            return lenientListWith<T>(key, [](const Val& v) { return Decode<T>::read(v); }, dropped);
    }
    template <class T, class F>
    std::vector<T> lenientListWith(std::string_view key, F&& reader, size_t* dropped = nullptr) const {
        auto v = find(key);
        if (!v || !v->isArray()) return {};
        return readableRows<T>(*v, std::forward<F>(reader), dropped);
    }

    // A time that may be missing or bad: none then. Reads the general forms only.
    std::optional<Date> lenientTime(std::string_view key) const;

    template <class F>
    void forEach(F&& f) const {  // f(std::string_view key, const Val&)
        for (auto field : o_) f(field.key, Val(field.value, PathStep{&step_, field.key, -1}));
    }
    size_t size() const { return o_.size(); }
    // The DOM object itself, for readers that file many keys in one pass.
    simdjson::dom::object raw() const { return o_; }
    Val need(std::string_view key) const;
    const PathStep& step() const { return step_; }
    std::string path() const { return step_.text(); }
    [[noreturn]] void fail(DecodeError::Kind kind, std::string description) const;

private:
    template <class T, class F>
    static T callReader(const Val& v, F& reader) {
        if constexpr (std::is_invocable_v<F&, const Obj&>)
            return reader(v.object());
        else
            return reader(v);
    }

    simdjson::dom::object o_;
    PathStep step_;
};

template <class T, class F>
std::vector<T> readableRows(const Val& list, F&& reader, size_t* dropped) {
    Arr a = list.array();
    std::vector<T> out;
    out.reserve(a.size());
    a.forEach([&](const Val& row) {
        // A row that isn't an object is dropped as its reader's throw would drop it, without the throw:
        // a long list of such rows costs no unwinding per row.
        if constexpr (std::is_invocable_v<F&, const Obj&>)
            if (row.type() != simdjson::dom::element_type::OBJECT) {
                if (dropped) ++*dropped;
                return;
            }
        try {
            out.emplace_back(detail::Deferred{[&]() -> T {
                if constexpr (std::is_invocable_v<F&, const Obj&>)
                    return reader(row.object());
                else
                    return reader(row);
            }});
        } catch (const DecodeFailure&) {
            if (dropped) ++*dropped;
        }
    });
    return out;
}

// Records: a static `read(const Obj&)` or `read(const Val&)`.
template <class T>
concept ReadsObject = requires(const Obj& o) {
    { T::read(o) } -> std::convertible_to<T>;
};
template <class T>
concept ReadsValue = requires(const Val& v) {
    { T::read(v) } -> std::convertible_to<T>;
};

template <class T>
struct Decode<T, std::enable_if_t<ReadsObject<T>>> {
    static constexpr bool fromObject = true;
    static T read(const Val& v) { return T::read(v.object()); }
};
template <class T>
struct Decode<T, std::enable_if_t<ReadsValue<T> && !ReadsObject<T>>> {
    static T read(const Val& v) { return T::read(v); }
};
template <>
struct Decode<std::string> {
    static std::string read(const Val& v) { return std::string(v.stringView()); }
};
template <>
struct Decode<bool> {
    static bool read(const Val& v) { return v.boolean(); }
};
template <>
struct Decode<double> {
    static double read(const Val& v) { return v.number(); }
};
template <class I>
struct Decode<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
    static I read(const Val& v) {
        int64_t n = v.int64();
        if (!std::in_range<I>(n)) v.fail(DecodeError::Kind::corrupted, "Number " + std::to_string(n) + " does not fit.");
        return static_cast<I>(n);
    }
};
// Hub times: text read by the hub time rule; other text fails with "Not an ISO 8601 time: ".
template <>
struct Decode<Date> {
    static Date read(const Val& v);
};
template <class T>
struct Decode<std::optional<T>> {
    static std::optional<T> read(const Val& v) {
        if (v.isNull()) return std::nullopt;
        return Decode<T>::read(v);
    }
};
template <class T>
struct Decode<std::vector<T>> {
    static constexpr bool fromArray = true;
    static std::vector<T> read(const Val& v) {
        Arr a = v.array();
        std::vector<T> out;
        out.reserve(a.size());
        a.forEach([&](const Val& row) { out.emplace_back(detail::Deferred{[&] { return Decode<T>::read(row); }}); });
        return out;
    }
};
template <class T>
struct Decode<std::map<std::string, T>> {
    static std::map<std::string, T> read(const Val& v) {
        std::map<std::string, T> out;
        v.object().forEach([&](std::string_view k, const Val& x) { out.emplace(std::string(k), Decode<T>::read(x)); });
        return out;
    }
};
// Any JSON, kept as it came (for values the kit passes through untouched).
template <>
struct Decode<nlohmann::json> {
    static nlohmann::json read(const Val& v);
};
template <>
struct Decode<nlohmann::ordered_json> {
    static nlohmann::ordered_json read(const Val& v);
};

template <class T>
std::vector<T> readableRows(const Val& list, size_t* dropped) {
    return readableRows<T>(list, [](const Val& v) { return Decode<T>::read(v); }, dropped);
}

// The hub's time rule: the fast form, then the general form with a fraction, then without.
std::optional<Date> parseHubTime(std::string_view text);

// JSON bytes in a string that may have room after them: with simdjson::SIMDJSON_PADDING spare capacity
// (a body read into a string reserved that much longer) they are parsed where they are; without it
// they are copied into the reader's padded buffer first, as a plain view is.
struct PaddedBytes {
    explicit PaddedBytes(const std::string& s)
        : bytes(s), padded(s.capacity() - s.size() >= simdjson::SIMDJSON_PADDING) {}
    std::string_view bytes;
    bool padded;
};

// Gives `s` the padding as spare room when it lacks it (one copy then); its text stays as it is.
inline void makeRoomForPadding(std::string& s) {
    if (s.capacity() - s.size() < simdjson::SIMDJSON_PADDING) s.reserve(s.size() + simdjson::SIMDJSON_PADDING);
}
// A copy with the padding as spare room (a plain copy of a string keeps none).
inline std::string paddedCopy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + simdjson::SIMDJSON_PADDING);
    out.append(bytes);
    return out;
}

namespace detail {
// Parses into a per-thread parser (a fresh one when a read nests inside another); `padded` says the
// bytes may be read past their end by simdjson::SIMDJSON_PADDING.
Result<simdjson::dom::element, DecodeError> parseInto(simdjson::dom::parser*& lease, std::string_view bytes,
                                                      bool padded = false);
simdjson::dom::parser* leaseParser();
void returnParser(simdjson::dom::parser* p);

// Reads a whole document as T, saying which type of root T's read takes.
template <class T>
struct RootReader {
    static constexpr bool takesObject = requires { Decode<T>::fromObject; };
    static constexpr bool takesArray = requires { Decode<T>::fromArray; };
    T operator()(const Val& v) const { return Decode<T>::read(v); }
};

// Whether a reader takes only a root of that type: a reader of objects, or a whole document's reader.
template <class F>
constexpr bool rootTakes(simdjson::dom::element_type type) {
    using R = std::remove_cvref_t<F>;
    if constexpr (requires { R::takesObject; R::takesArray; })
        return type == simdjson::dom::element_type::OBJECT ? R::takesObject
               : type == simdjson::dom::element_type::ARRAY ? R::takesArray
                                                           : false;
    else
        return type == simdjson::dom::element_type::OBJECT && std::is_invocable_v<F&, const Obj&>;
}

template <class T, class F>
Result<T, DecodeError> decodeWith(std::string_view bytes, bool padded, F&& reader) {
    simdjson::dom::parser* parser = leaseParser();
    struct Return {
        simdjson::dom::parser* p;
        ~Return() { returnParser(p); }
    } giveBack{parser};
    auto root = parseInto(parser, bytes, padded);
    if (!root) return root.error();
    Val v(root.value(), PathStep{});
    // A root of another type than the reader takes fails as its read would, without the throw: readers
    // are tried on documents of every shape.
    if constexpr (rootTakes<F>(simdjson::dom::element_type::OBJECT))
        if (!v.isObject()) return v.wrongTypeError("an object");
    if constexpr (rootTakes<F>(simdjson::dom::element_type::ARRAY))
        if (!v.isArray()) return v.wrongTypeError("an array");
    try {
        if constexpr (std::is_invocable_v<F&, const Obj&>)
            return reader(v.object());
        else
            return reader(v);
    } catch (const DecodeFailure& f) {
        return f.error;
    }
}
}  // namespace detail

// Decodes one value of T from JSON bytes. Never throws.
template <class T, class F>
Result<T, DecodeError> decodeWith(std::string_view bytes, F&& reader) {
    return detail::decodeWith<T>(bytes, false, std::forward<F>(reader));
}
template <class T, class F>
Result<T, DecodeError> decodeWith(PaddedBytes bytes, F&& reader) {
    return detail::decodeWith<T>(bytes.bytes, bytes.padded, std::forward<F>(reader));
}
template <class T>
Result<T, DecodeError> decode(std::string_view bytes) {
    return decodeWith<T>(bytes, detail::RootReader<T>{});
}
template <class T>
Result<T, DecodeError> decode(PaddedBytes bytes) {
    return decodeWith<T>(bytes, detail::RootReader<T>{});
}

}  // namespace velto::platform::json
