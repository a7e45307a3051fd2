#pragma once
// A value or an error, returned across module edges instead of throwing.

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace velto::platform {

// A failure with the sentence a person is shown.
struct Error {
    std::string message;
    bool operator==(const Error&) const = default;
};

template <class T, class E = Error>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(E error) : v_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { assert(ok()); return std::get<0>(v_); }
    const T& value() const& { assert(ok()); return std::get<0>(v_); }
    T&& value() && { assert(ok()); return std::get<0>(std::move(v_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const E& error() const { assert(!ok()); return std::get<1>(v_); }

    T valueOr(T fallback) const { return ok() ? std::get<0>(v_) : std::move(fallback); }

private:
    std::variant<T, E> v_;
};

// For operations that give nothing back but may fail.
struct Done {
    bool operator==(const Done&) const = default;
};

}  // namespace velto::platform
