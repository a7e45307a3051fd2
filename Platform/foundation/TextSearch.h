#pragma once
// The platform's locale-aware "standard" search: does a text contain another, ignoring case and
// diacritics, in the user's locale.

#include <memory>
#include <string_view>

namespace velto::platform {

// Whether `text` holds `query` at primary strength, in `locale` (the process's default when none). An
// empty query is found in any text. Safe from any thread.
bool standardContains(std::string_view text, std::string_view query, const char* locale = nullptr);

// One query looked for in many texts, ignoring case but not accents (a collator search at secondary
// strength) in `locale` (the process's default when none): "ÉTÉ" finds "été", "ete" doesn't. An empty
// query is found in any text. One thread at a time.
class CaseInsensitiveFinder {
public:
    explicit CaseInsensitiveFinder(std::string_view query, const char* locale = nullptr);
    ~CaseInsensitiveFinder();
    CaseInsensitiveFinder(const CaseInsensitiveFinder&) = delete;
    CaseInsensitiveFinder& operator=(const CaseInsensitiveFinder&) = delete;

    bool foundIn(std::string_view text) const;

private:
    struct Search;
    std::unique_ptr<Search> search_;
    bool empty_ = false;
};

}  // namespace velto::platform
