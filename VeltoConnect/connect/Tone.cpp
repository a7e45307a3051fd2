/*
 * Gives each tone its fixed lowercase word.
 */
#include "VeltoConnect/connect/Tone.h"

namespace velto::connect {

std::string_view name(Tone tone) {
    switch (tone) {
        case Tone::good: return "good";
        case Tone::live: return "live";
        case Tone::attention: return "attention";
        case Tone::bad: return "bad";
        case Tone::faint: return "faint";
    }
    // Only a value outside the enum, such as a cast number, gets here.
    return "faint";
}

}  // namespace velto::connect
