/*
 * Turns a row of cells into text; a wide character's empty right half adds nothing to it.
 */
#include "VeltoKit/terminal/TerminalLine.h"

#include "Platform/foundation/Text.h"

namespace velto::kit {

std::string TerminalLine::text() const {
    std::string out;
    out.reserve(cells.size());
    for (const auto& cell : cells) out += cell.text.view();
    out.resize(platform::trimAsciiEnd(out, " ").size());
    return out;
}

}  // namespace velto::kit
