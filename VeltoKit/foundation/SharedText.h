/*
 * Keeps a std::string inside a SharedValue, so copying a text only raises a reference count. Reads
 * go through str() or view(), which fall back to a static empty string when nothing is held.
 * Writes go through SharedValue::edit(), which first takes a private copy if the text is shared.
 * Pointers, views and iterators taken earlier must not be used after a write, since the text may
 * have moved. Comparison and hashing go by the bytes, whether or not two texts share storage.
 */
#pragma once
// A text shared between copies until one of them writes (see SharedValue): reads like a const
// std::string, writes through its own members or `edit()`.

#include <compare>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

#include "VeltoKit/foundation/SharedValue.h"

namespace velto::kit {

class SharedText {
public:
    using size_type = std::string::size_type;
    using value_type = char;
    using const_iterator = std::string::const_iterator;
    using iterator = const_iterator;
    static constexpr size_type npos = std::string::npos;

    SharedText() = default;
    SharedText(std::string text) { assign(std::move(text)); }
    SharedText(std::string_view text) { assign(std::string(text)); }
    // The pointer must not be null, as std::string_view reads from it up to the first NUL.
    SharedText(const char* text) : SharedText(std::string_view(text)) {}

    SharedText& operator=(std::string text) {
        assign(std::move(text));
        return *this;
    }
    SharedText& operator=(std::string_view text) {
        assign(std::string(text));
        return *this;
    }
    // The explicit std::string_view picks the overload above; assigning the bare pointer would
    // call this operator again without end.
    SharedText& operator=(const char* text) { return *this = std::string_view(text); }

    // Reading.
    const std::string& str() const {
        const std::string* s = value_.get();
        return s ? *s : none();
    }
    operator const std::string&() const { return str(); }
    operator std::string_view() const { return str(); }
    size_type size() const { return str().size(); }
    size_type length() const { return str().size(); }
    bool empty() const { return str().empty(); }
    size_type capacity() const { return str().capacity(); }
    const char* data() const { return str().data(); }
    // Never null: with nothing held it points at the static empty string. It holds until the next
    // write or the end of this text.
    const char* c_str() const { return str().c_str(); }
    const_iterator begin() const { return str().begin(); }
    const_iterator end() const { return str().end(); }
    const_iterator cbegin() const { return str().begin(); }
    const_iterator cend() const { return str().end(); }
    // Unchecked: i may be at most size(), where it gives the closing NUL. at() throws from size()
    // on.
    char operator[](size_type i) const { return str()[i]; }
    char at(size_type i) const { return str().at(i); }
    char front() const { return str().front(); }
    char back() const { return str().back(); }
    // Copies the bytes out. Throws std::out_of_range when at is past size(); an n that reaches too
    // far is cut to the end.
    std::string substr(size_type at = 0, size_type n = npos) const { return str().substr(at, n); }
    size_type find(std::string_view s, size_type at = 0) const { return view().find(s, at); }
    size_type find(char c, size_type at = 0) const { return view().find(c, at); }
    size_type rfind(std::string_view s, size_type at = npos) const { return view().rfind(s, at); }
    size_type rfind(char c, size_type at = npos) const { return view().rfind(c, at); }
    bool starts_with(std::string_view s) const { return view().starts_with(s); }
    bool starts_with(char c) const { return view().starts_with(c); }
    bool ends_with(std::string_view s) const { return view().ends_with(s); }
    bool ends_with(char c) const { return view().ends_with(c); }
    bool contains(std::string_view s) const { return view().find(s) != npos; }
    int compare(std::string_view s) const { return view().compare(s); }

    // Writing: in place when this copy is the only holder, else on a copy of its own first.
    std::string& edit() { return value_.edit(); }
    SharedText& operator+=(std::string_view s) {
        // Appending nothing must not count as a write, or it would copy a shared text for no
        // change.
        if (!s.empty()) value_.edit().append(s);
        return *this;
    }
    SharedText& operator+=(char c) {
        value_.edit().push_back(c);
        return *this;
    }
    SharedText& append(std::string_view s) { return *this += s; }
    void push_back(char c) { *this += c; }
    // Other holders keep their text; only this one's share is dropped, along with any reserved
    // capacity.
    void clear() { value_.reset(); }
    void reserve(size_type n) { value_.edit().reserve(n); }
    void resize(size_type n, char c = '\0') {
        // An unchanged size skips edit(), so a shared text stays shared. Going from 3 to 5 adds
        // two bytes of c.
        if (n != size()) value_.edit().resize(n, c);
    }
    void swap(SharedText& o) noexcept { value_.swap(o.value_); }

    // Whether two copies read the same bytes without a copy between them.
    bool sharesWith(const SharedText& o) const { return value_.sameAs(o.value_); }

    friend bool operator==(const SharedText& a, const SharedText& b) {
        // Shared storage settles it at once; otherwise the bytes are compared, so two separate
        // copies of "abc" are equal.
        return a.value_.sameAs(b.value_) || a.view() == b.view();
    }
    friend bool operator==(const SharedText& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const SharedText& a, const std::string& b) { return a.view() == b; }
    // Exact overloads for std::string and const char* are needed because both convert to
    // SharedText and to std::string_view alike, which would leave the call ambiguous.
    friend bool operator==(const SharedText& a, const char* b) { return a.view() == b; }
    // Orders by unsigned byte value and not by any locale: "Zebra" comes before "apple", as Z is
    // 0x5A and a is 0x61.
    friend std::strong_ordering operator<=>(const SharedText& a, const SharedText& b) { return a.view() <=> b.view(); }
    friend std::strong_ordering operator<=>(const SharedText& a, std::string_view b) { return a.view() <=> b; }
    friend std::strong_ordering operator<=>(const SharedText& a, const std::string& b) {
        return a.view() <=> std::string_view(b);
    }
    friend std::strong_ordering operator<=>(const SharedText& a, const char* b) { return a.view() <=> std::string_view(b); }
    friend std::string operator+(const SharedText& a, std::string_view b) {
        std::string out;
        // Reserving the full length first means the two appends don't grow the buffer again.
        out.reserve(a.size() + b.size());
        out.append(a.view()).append(b);
        return out;
    }
    friend std::string operator+(std::string_view a, const SharedText& b) {
        std::string out;
        out.reserve(a.size() + b.size());
        out.append(a).append(b.view());
        return out;
    }
    friend std::ostream& operator<<(std::ostream& out, const SharedText& t) { return out << t.view(); }

private:
    std::string_view view() const { return str(); }
    void assign(std::string&& text) {
        // Empty text is stored as nothing, so it needs no allocation.
        if (text.empty()) {
            value_.reset();
        } else {
            value_.set(std::move(text));
        }
    }
    static const std::string& none() {
        static const std::string empty;
        return empty;
    }
    SharedValue<std::string> value_;
};

}  // namespace velto::kit

template <>
struct std::hash<velto::kit::SharedText> {
    // Must agree with operator==: hashing the bytes and not the storage gives equal texts equal
    // hashes.
    std::size_t operator()(const velto::kit::SharedText& t) const noexcept {
        return std::hash<std::string_view>{}(std::string_view(t));
    }
};
