/*
 * Keeps a std::vector inside a SharedValue, so copying a list only raises a reference count. Reads
 * go through vector(), which falls back to a static empty vector when nothing is held. Writes go
 * through SharedValue::edit(), which first gives this list its own copy if the items are shared.
 * Because a write can move the list to other storage, iterators, spans and references taken before
 * it must not be used afterwards.
 */
#pragma once
// A list shared between copies until one of them writes (see SharedValue): reads like a const
// std::vector, writes through its own members or `edit()`.

#include <cstddef>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

#include "VeltoKit/foundation/SharedValue.h"

namespace velto::kit {

template <class T>
class SharedList {
public:
    using value_type = T;
    using size_type = std::size_t;
    using const_iterator = typename std::vector<T>::const_iterator;
    using iterator = const_iterator;
    using const_reference = const T&;
    using reference = const T&;

    SharedList() = default;
    SharedList(std::vector<T> items) { assign(std::move(items)); }
    SharedList(std::initializer_list<T> items) { assign(std::vector<T>(items)); }

    SharedList& operator=(std::vector<T> items) {
        assign(std::move(items));
        return *this;
    }
    SharedList& operator=(std::initializer_list<T> items) {
        assign(std::vector<T>(items));
        return *this;
    }

    // Reading.
    const std::vector<T>& vector() const {
        const std::vector<T>* v = value_.get();
        return v ? *v : none();
    }
    operator const std::vector<T>&() const { return vector(); }
    operator std::span<const T>() const { return vector(); }
    size_type size() const { return vector().size(); }
    bool empty() const { return vector().empty(); }
    size_type capacity() const { return vector().capacity(); }
    const T* data() const { return vector().data(); }
    const_iterator begin() const { return vector().begin(); }
    const_iterator end() const { return vector().end(); }
    const_iterator cbegin() const { return vector().begin(); }
    const_iterator cend() const { return vector().end(); }
    auto rbegin() const { return vector().rbegin(); }
    auto rend() const { return vector().rend(); }
    // Unchecked, as on std::vector: i must be below size(). at() throws std::out_of_range instead.
    const T& operator[](size_type i) const { return vector()[i]; }
    const T& at(size_type i) const { return vector().at(i); }
    const T& front() const { return vector().front(); }
    const T& back() const { return vector().back(); }

    // Writing: in place when this copy is the only holder, else on a copy of its own first.
    std::vector<T>& edit() { return value_.edit(); }
    void push_back(const T& item) { value_.edit().push_back(item); }
    void push_back(T&& item) { value_.edit().push_back(std::move(item)); }
    // Don't keep the returned reference past a copy of this list: the copy shares the same
    // storage, so a later write through the reference would show in both.
    template <class... Args>
    T& emplace_back(Args&&... args) {
        return value_.edit().emplace_back(std::forward<Args>(args)...);
    }
    void pop_back() { value_.edit().pop_back(); }
    // Replaces the item at `i`.
    void set(size_type i, T item) { value_.edit()[i] = std::move(item); }
    // Lets go of the storage instead of emptying it, so other holders keep their items. Reserved
    // capacity goes too.
    void clear() { value_.reset(); }
    void reserve(size_type n) { value_.edit().reserve(n); }
    void swap(SharedList& o) noexcept { value_.swap(o.value_); }

    // Whether two copies read the same items without a copy between them.
    bool sharesWith(const SharedList& o) const { return value_.sameAs(o.value_); }

    friend bool operator==(const SharedList& a, const SharedList& b) {
        // Shared storage counts as equal without comparing items, even for items that don't equal
        // themselves, such as NaN. Otherwise contents decide, so an empty list that holds storage
        // after reserve() still equals one that holds none.
        return a.value_.sameAs(b.value_) || a.vector() == b.vector();
    }
    friend bool operator==(const SharedList& a, const std::vector<T>& b) { return a.vector() == b; }

private:
    void assign(std::vector<T>&& items) {
        // An empty vector is stored as nothing at all, so empty lists need no allocation.
        if (items.empty()) {
            value_.reset();
        } else {
            value_.set(std::move(items));
        }
    }
    static const std::vector<T>& none() {
        static const std::vector<T> empty;
        return empty;
    }
    SharedValue<std::vector<T>> value_;
};

}  // namespace velto::kit
