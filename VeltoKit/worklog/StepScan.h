#pragma once
// Hand scans of the step wording's patterns on one line of tool output, in ICU's sense of white space
// (White_Space), digits (Nd) and line ends, giving what ICU's engine gave for the pattern named at
// each; the work grows with the line, where the backtracking engine took time in its square.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velto::kit::Steps::scan {

// The text as ICU's patterns read it: an invalid sequence becomes U+FFFD (`keep` holds it then).
std::string_view asIcuReads(std::string_view text, std::string& keep);

// "^\s*([^:()|]{1,60}?):\s*(.+?)\s*$": capture 1 and capture 2.
struct Shape {
    std::string_view route;
    std::string_view rest;
};
std::optional<Shape> routeShape(std::string_view text);

// The first match of ",?\s*(\d+(?:\.\d+)?)\s*(ms|s)\)?\s*$".
struct Time {
    std::size_t start = 0;    // where the match starts
    std::string_view number;  // capture 1
    bool seconds = false;     // capture 2 is "s"
    bool bracket = false;     // the match took a closing bracket
};
std::optional<Time> trailingTime(std::string_view text);

// The text with the first match of "\)\s*(,.*)?$" taken out.
std::string withoutClosing(std::string_view text);

// "\(https?://[^\s)]+\)\s*$" is found in the text.
bool endsWithBracketedAddress(std::string_view text);

}  // namespace velto::kit::Steps::scan
