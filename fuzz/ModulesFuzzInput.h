#pragma once
// How a fuzz input drives the optional modules' readers, shared by the records target and the test that
// replays what it found: the bytes are read as a job-search overview, a TV guide, a play result and the
// stored favourites, and, as text, through the money name rules. What reads keeps its promises: a guide
// written out reads back and writes the same; favourites written out read back equal; a stage's column
// holds that stage's applications in position order; the name rules give UTF-8 and never empty text for
// a name that isn't empty.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/foundation/Base64.h"
#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/modules/JobSearch.h"
#include "VeltoKit/modules/MoneyNames.h"
#include "VeltoKit/modules/TVGuide.h"
#include "VeltoKit/modules/TVGuideSource.h"
#include "fuzz/JsonDocument.h"

namespace velto::fuzz {

// The overview, the guide and the play result, which read JSON only.
inline std::string runModuleReplies(const std::string& bytes) {
    namespace json = platform::json;
    if (auto jobs = json::decode<kit::JobsOverview>(bytes)) {
        size_t placed = 0;
        for (auto stage : kit::allJobStages()) {
            auto column = jobs->column(stage);
            placed += column.size();
            for (size_t i = 0; i < column.size(); ++i) {
                if (column[i].stage != stage) return "an application in another stage's column";
                if (i && column[i - 1].position > column[i].position) return "a column out of position order";
            }
        }
        if (placed != jobs->applications.size()) return "an application in no column";
    }

    if (auto guide = json::decode<kit::TVGuideView>(bytes)) {
        const std::string once = json::text(guide->toJson());
        auto back = json::decode<kit::TVGuideView>(once);
        if (!back) return "a written guide didn't read back: " + back.error().message();
        if (json::text(back->toJson()) != once) return "a written guide changed when read back";
    }
    if (auto play = json::decode<kit::TVPlay>(bytes); play && play->frame) {
        if (auto picture = play->frame->bytes(); picture && platform::base64Encode(*picture) != play->frame->data)
            return "a frame that decodes from text its encoding doesn't give";
    }
    return {};
}

// The first broken promise, or empty.
inline std::string runModulesInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // Favourites and names take any bytes; the replies read JSON only.
    if (parsesAsJson(bytes))
        if (auto broken = runModuleReplies(bytes); !broken.empty()) return broken;

    kit::TVFavourites favourites{std::optional<std::string>(bytes)};
    if (auto stored = favourites.data(); stored && kit::TVFavourites(stored) != favourites)
        return "stored favourites didn't read back equal";

    const std::string_view text(bytes.data(), std::min<size_t>(bytes.size(), 4096));
    for (const auto& named : {kit::MoneyNames::friendly(text, std::nullopt), kit::MoneyNames::tidy(text)}) {
        if (platform::isValidUtf8(text) && !platform::isValidUtf8(named)) return "a name rule gave text that isn't UTF-8";
        if (!text.empty() && named.empty()) return "a name rule gave nothing for a name";
    }
    return {};
}

}  // namespace velto::fuzz
