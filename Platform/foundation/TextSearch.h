#pragma once
// The platform's locale-aware "standard" search: does a text contain another, ignoring case and
// diacritics, in the user's locale.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velto::platform {

// Whether `text` holds `query` at primary strength, in `locale` (the process's default when none; under
// the C locale the root's rules stand in). An empty query is found in any text. Safe from any thread; a
// search over many texts builds one `CaseInsensitiveFinder` with `accentsToo` instead.
bool standardContains(std::string_view text, std::string_view query, const char* locale = nullptr);

// One query looked for in many texts, ignoring case but not accents (a collator search at secondary
// strength) in `locale` (the process's default when none; under the C locale the root's rules stand in):
// "ÉTÉ" finds "été", "ete" doesn't. An empty query is found in any text. One thread at a time.
class CaseInsensitiveFinder {
public:
    // `accentsToo`: accents make no difference either, as `standardContains` reads.
    explicit CaseInsensitiveFinder(std::string_view query, const char* locale = nullptr, bool accentsToo = false);
    ~CaseInsensitiveFinder();
    CaseInsensitiveFinder(const CaseInsensitiveFinder&) = delete;
    CaseInsensitiveFinder& operator=(const CaseInsensitiveFinder&) = delete;

    bool foundIn(std::string_view text) const;

private:
    struct Search;
    std::unique_ptr<Search> search_;
    bool empty_ = false;
};

// Texts joined as a list of the "and" kind at standard width in `locale` (the process's default when
// none): "A and B", "A, B, and C" in English; one text stays as it is, none gives the empty text.
std::string listWords(const std::vector<std::string>& items, const char* locale = nullptr);

// A locale's order of texts for people, built once and used for many comparisons. `standard` is the
// order a file browser sorts names in: numbers by their value ("File 9" before "File 10"), case ignored,
// accents kept. `caseInsensitive` ignores case only. Under the C locale the root's rules stand in. One
// thread at a time.
class LocalizedOrder {
public:
    enum class Kind { standard, caseInsensitive };
    explicit LocalizedOrder(Kind kind = Kind::standard, const char* locale = nullptr);
    ~LocalizedOrder();
    LocalizedOrder(const LocalizedOrder&) = delete;
    LocalizedOrder& operator=(const LocalizedOrder&) = delete;

    // Below, at or above zero as `a` sorts before, with or after `b`.
    int compare(std::string_view a, std::string_view b) const;
    bool operator()(std::string_view a, std::string_view b) const { return compare(a, b) < 0; }

private:
    struct Collation;
    std::unique_ptr<Collation> collation_;
};

}  // namespace velto::platform
