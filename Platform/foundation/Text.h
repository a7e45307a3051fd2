#pragma once
// Letter case and the ASCII white-space sets that formats name, one rule each for the whole tree.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velto::platform {

// Lower and upper case by Unicode's full mapping in the root locale (no language's own rules, so "I"
// lowers to "i" in every locale); an invalid sequence comes back as U+FFFD.
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);

// ASCII letters only; every other byte stays as it is.
constexpr char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
std::string asciiLowercased(std::string_view text);
// Inline, so that a loaded module that links no foundation (the https one) can use it.
constexpr bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}
constexpr bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}
// A to Z in either case, or 0 to 9: no locale's letters.
constexpr bool isAsciiLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// ASCII white space as formats name it; Unicode's own sets are in Utf8.h (trimWhitespace, trimBlanks).
// Spaces and tabs: header values, typed lists.
inline constexpr std::string_view spacesAndTabs = " \t";
// XML's white space: space, tab, line feed, carriage return.
inline constexpr std::string_view xmlWhitespace = " \t\n\r";
// C's isspace in the C locale: the XML set and vertical tab and form feed.
inline constexpr std::string_view asciiWhitespace = " \t\n\v\f\r";

// The text without the bytes of `set` at either end, at its start only, at its end only.
std::string_view trimAscii(std::string_view text, std::string_view set);
std::string_view trimAsciiStart(std::string_view text, std::string_view set);
std::string_view trimAsciiEnd(std::string_view text, std::string_view set);
// Without spaces and tabs at either end.
std::string_view trimSpacesAndTabs(std::string_view text);

// The pieces of the text between runs of the bytes of `set` ("a  b\tc" at spaces and tabs is "a", "b",
// "c"); empty pieces dropped. Unicode's white space is Utf8.h's (splitAtWhitespace).
std::vector<std::string_view> splitAtAscii(std::string_view text, std::string_view set);

}  // namespace velto::platform
