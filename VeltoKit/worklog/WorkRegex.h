#pragma once
// Regular expressions of the step wording, in ICU syntax: each pattern is compiled once and shared by
// every thread, and each search makes its own matcher. "^" and "$" anchor the whole text.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::kit::worklog {

struct RegexMatch {
    std::string before;  // the text before the match
    std::string matched;
    std::string after;   // the text after the match
    std::vector<std::optional<std::string>> groups;  // capture groups from 1; none when a group took no part
};

class Regex {
public:
    // A pattern that does not compile matches nothing.
    explicit Regex(std::string_view pattern);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    bool search(std::string_view text) const;
    std::optional<RegexMatch> find(std::string_view text) const;
    // Every match, left to right.
    std::vector<RegexMatch> findAll(std::string_view text) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The byte offset where the last `count` user-perceived characters of the text start (0 when it has
// no more than that).
std::size_t lastGraphemesStart(std::string_view text, std::size_t count);
// The byte offset of the first character boundary at or after `from`; the first scalar boundary when a
// single character runs from before `from` to the end.
std::size_t graphemeBoundaryFrom(std::string_view text, std::size_t from);
// The byte offset where the first `count` characters end (the text's size when it has no more).
std::size_t firstGraphemesEnd(std::string_view text, std::size_t count);
// How many character boundaries other than 0 lie from `from` to `to`, both included; walks only that span.
std::size_t characterBreaks(std::string_view text, std::size_t from, std::size_t to);

}  // namespace velto::kit::worklog
