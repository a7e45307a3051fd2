/*
 * Give GoogleTest a readable form for failed comparisons, which it finds by argument-dependent
 * lookup in the types' own namespace. The style overload writes both colours through the colour
 * overload and then appends just the flags that are set.
 */
#pragma once
// Readable failure messages for the terminal value types.

#include "VeltoKit/terminal/TerminalPosition.h"
#include "VeltoKit/terminal/TerminalStyle.h"

#include <ostream>

namespace velto::kit {

inline void PrintTo(const TerminalPosition& p, std::ostream* os) {
    *os << "(column " << p.column << ", row " << p.row << ")";
}

inline void PrintTo(const TerminalColor& c, std::ostream* os) {
    switch (c.kind()) {
        case TerminalColor::Kind::standard: *os << "standard"; break;
        // The int casts keep byte-sized components from being streamed as characters: index 65
        // should print 65, not A.
        case TerminalColor::Kind::palette: *os << "palette " << int(c.index()); break;
        case TerminalColor::Kind::rgb: *os << "rgb " << int(c.red()) << "," << int(c.green()) << "," << int(c.blue()); break;
    }
}

inline void PrintTo(const TerminalStyle& s, std::ostream* os) {
    *os << "{fg ";
    PrintTo(s.foreground, os);
    *os << ", bg ";
    PrintTo(s.background, os);
    *os << (s.bold ? " bold" : "") << (s.faint ? " faint" : "") << (s.italic ? " italic" : "")
        << (s.underline ? " underline" : "") << (s.inverse ? " inverse" : "") << (s.hidden ? " hidden" : "")
        << (s.strikethrough ? " strikethrough" : "") << "}";
}

}  // namespace velto::kit
