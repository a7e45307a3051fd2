#pragma once
// Why a pseudoterminal could not start its child.

#include <cstdint>

namespace velto::kit {

struct PseudoterminalError {
    enum class Kind { couldNotStart };

    Kind kind = Kind::couldNotStart;
    std::int32_t errorNumber = 0;  // errno of the failed start

    static PseudoterminalError couldNotStart(std::int32_t errorNumber) { return {Kind::couldNotStart, errorNumber}; }

    bool operator==(const PseudoterminalError&) const = default;
};

}  // namespace velto::kit
