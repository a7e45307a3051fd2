#pragma once
// A value shared between copies until one of them writes: copying takes another reference, a write by
// the only holder happens in place, a write to a shared value copies it first. The count is atomic, so
// copies may live on other threads; one copy is still written by one thread at a time.

#include <atomic>
#include <cstdint>
#include <optional>
#include <utility>

namespace velto::kit {

template <class T>
class SharedValue {
public:
    SharedValue() = default;
    explicit SharedValue(T value) : rep_(new Rep{std::move(value)}) {}
    SharedValue(const SharedValue& o) noexcept : rep_(o.rep_) {
        if (rep_) rep_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    SharedValue(SharedValue&& o) noexcept : rep_(std::exchange(o.rep_, nullptr)) {}
    SharedValue& operator=(const SharedValue& o) noexcept {
        SharedValue(o).swap(*this);
        return *this;
    }
    SharedValue& operator=(SharedValue&& o) noexcept {
        SharedValue(std::move(o)).swap(*this);
        return *this;
    }
    ~SharedValue() { drop(); }

    void swap(SharedValue& o) noexcept { std::swap(rep_, o.rep_); }

    // The held value, or `none` when nothing was ever written.
    const T* get() const { return rep_ ? &rep_->value : nullptr; }
    // The value to write to, copied first when another holder shares it.
    T& edit() {
        if (!rep_) {
            rep_ = new Rep{T()};
        } else if (rep_->refs.load(std::memory_order_acquire) != 1) {
            Rep* own = new Rep{rep_->value};
            drop();
            rep_ = own;
        }
        return rep_->value;
    }
    // Replaces the value, in place when this is the only holder.
    void set(T value) {
        if (rep_ && rep_->refs.load(std::memory_order_acquire) == 1) {
            rep_->value = std::move(value);
        } else {
            SharedValue(std::move(value)).swap(*this);
        }
    }
    // Lets this holder's share go; it reads as empty after.
    void reset() noexcept {
        drop();
        rep_ = nullptr;
    }
    // Whether both read the very same value (no copy between them).
    bool sameAs(const SharedValue& o) const { return rep_ == o.rep_; }

private:
    struct Rep {
        explicit Rep(T&& v) : value(std::move(v)) {}
        explicit Rep(const T& v) : value(v) {}
        std::atomic<std::uint32_t> refs{1};
        T value;
    };
    void drop() noexcept {
        if (rep_ && rep_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete rep_;
    }
    Rep* rep_ = nullptr;
};

// An optional value kept out of line and shared between copies until one writes: a record that only
// sometimes carries a large value stays small, and copying it copies no value. It reads as
// std::optional does and compares by value.
template <class T>
class SharedOptional {
public:
    SharedOptional() = default;
    SharedOptional(std::nullopt_t) {}
    SharedOptional(T value) : value_(std::move(value)) {}
    SharedOptional(std::optional<T> value) {
        if (value) value_ = SharedValue<T>(std::move(*value));
    }

    bool has_value() const { return value_.get() != nullptr; }
    explicit operator bool() const { return has_value(); }
    const T& operator*() const { return *value_.get(); }
    const T* operator->() const { return value_.get(); }
    // Writing through an item copies the value first when another copy shares it.
    T& operator*() { return value_.edit(); }
    T* operator->() { return &value_.edit(); }
    const T& value() const {
        if (!has_value()) throw std::bad_optional_access();
        return **this;
    }
    template <class... A>
    T& emplace(A&&... args) {
        value_.set(T(std::forward<A>(args)...));
        return value_.edit();
    }
    void reset() noexcept { value_.reset(); }
    std::optional<T> optional() const { return has_value() ? std::optional<T>(**this) : std::nullopt; }

    friend bool operator==(const SharedOptional& a, const SharedOptional& b) {
        if (a.has_value() != b.has_value()) return false;
        return !a.has_value() || a.value_.sameAs(b.value_) || *a == *b;
    }
    friend bool operator==(const SharedOptional& a, std::nullopt_t) { return !a.has_value(); }

private:
    SharedValue<T> value_;
};

}  // namespace velto::kit
