#include "VeltoKit/terminal/TerminalLine.h"

namespace velto::kit {

std::string TerminalLine::text() const {
    std::string out;
    out.reserve(cells.size());
    for (const auto& cell : cells) out += cell.text.view();
    auto end = out.find_last_not_of(' ');
    out.erase(end == std::string::npos ? 0 : end + 1);
    return out;
}

}  // namespace velto::kit
