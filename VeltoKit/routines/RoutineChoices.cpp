#include "VeltoKit/routines/RoutineChoices.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Platform/foundation/TextSearch.h"
#include "VeltoKit/foundation/UpperFirst.h"

namespace velto::kit {

std::string RoutineChoices::effortWords(std::string_view value, const std::optional<std::string>& name,
                                        const char* locale) {
    std::string lower;
    icu::UnicodeString::fromUTF8(icu::StringPiece(value.data(), static_cast<int32_t>(value.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(lower);
    if (lower == "none") return "No extra thinking";
    if (lower == "xhigh") return "Extra high effort";
    for (std::string_view step : {"minimal", "low", "medium", "high", "max", "ultra"})
        if (lower == step) return upperFirst(lower) + " effort";
    const std::string shown = name && !name->empty() ? *name : std::string(value);
    if (platform::CaseInsensitiveFinder("effort", locale).foundIn(shown)) return shown;
    return upperFirst(shown) + " effort";
}

}  // namespace velto::kit
