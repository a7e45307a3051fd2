/*
 * Holds at most one T through a unique_ptr, where a null pointer means no value. Copying allocates
 * a second T, so two objects never share one, while moving hands over the pointer and leaves the
 * source empty. Assigning a T or a std::optional builds a temporary first and then moves it in.
 */
#pragma once
// An optional value kept on the heap, for a large value that is seldom there: absent it costs one
// pointer. A copy copies the value; equality compares contents, as std::optional's does.

#include <memory>
#include <optional>
#include <utility>

namespace velto::kit {

template <class T>
class HeapOptional {
public:
    HeapOptional() = default;
    HeapOptional(std::nullopt_t) {}
    HeapOptional(const T& value) : p_(std::make_unique<T>(value)) {}
    HeapOptional(T&& value) : p_(std::make_unique<T>(std::move(value))) {}
    HeapOptional(std::optional<T> value) {
        if (value) p_ = std::make_unique<T>(std::move(*value));
    }
    HeapOptional(const HeapOptional& o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
    HeapOptional(HeapOptional&&) noexcept = default;
    HeapOptional& operator=(const HeapOptional& o) {
        // The new T is made before the old one is released, so a copy that throws leaves the
        // present value in place.
        if (this != &o) p_ = o.p_ ? std::make_unique<T>(*o.p_) : nullptr;
        return *this;
    }
    HeapOptional& operator=(HeapOptional&&) noexcept = default;
    HeapOptional& operator=(std::nullopt_t) {
        p_.reset();
        return *this;
    }
    // The temporary is complete before the old value goes, so assigning from the object's own
    // content, as in x = *x, still reads a living T.
    HeapOptional& operator=(const T& value) { return *this = HeapOptional(value); }
    HeapOptional& operator=(T&& value) { return *this = HeapOptional(std::move(value)); }
    HeapOptional& operator=(std::optional<T> value) { return *this = HeapOptional(std::move(value)); }

    bool has_value() const { return p_ != nullptr; }
    explicit operator bool() const { return p_ != nullptr; }
    // Dereferencing doesn't check for a value, and on an empty object it is undefined behaviour;
    // value() throws std::bad_optional_access instead.
    const T& operator*() const { return *p_; }
    T& operator*() { return *p_; }
    const T* operator->() const { return p_.get(); }
    T* operator->() { return p_.get(); }
    const T& value() const {
        if (!p_) throw std::bad_optional_access();
        return *p_;
    }
    T& value() {
        if (!p_) throw std::bad_optional_access();
        return *p_;
    }
    template <class U>
    T value_or(U&& fallback) const {
        return p_ ? *p_ : static_cast<T>(std::forward<U>(fallback));
    }
    template <class... Args>
    T& emplace(Args&&... args) {
        p_ = std::make_unique<T>(std::forward<Args>(args)...);
        return *p_;
    }
    void reset() { p_.reset(); }
    std::optional<T> optional() const { return p_ ? std::optional<T>(*p_) : std::nullopt; }

    friend bool operator==(const HeapOptional& a, const HeapOptional& b) {
        // Past this line both sides hold a value, which the dereferences below depend on.
        if (!a.p_ || !b.p_) return !a.p_ && !b.p_;
        return a.p_ == b.p_ || *a.p_ == *b.p_;
    }
    friend bool operator==(const HeapOptional& a, std::nullopt_t) { return !a.p_; }
    friend bool operator==(const HeapOptional& a, const T& b) { return a.p_ && *a.p_ == b; }

private:
    std::unique_ptr<T> p_;
};

}  // namespace velto::kit
