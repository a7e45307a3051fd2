#pragma once
// The application's record of its current or last install, join or check run, kept in "setup.json" in
// the connect folder for other programs of the system to follow.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"

namespace velto::connect {

struct SetupProgress {
    enum class Stage { starting, installing, done, failed };

    Stage stage = Stage::starting;
    // "join", "start" or "check".
    std::string choice;
    std::optional<std::string> text;
    std::optional<std::string> error;
    // UTC with milliseconds and Z.
    std::string at;
    int32_t pid = 0;

    static SetupProgress read(const platform::json::Obj& o);
    static platform::Result<SetupProgress, platform::json::DecodeError> decode(std::string_view bytes);
    // Compact JSON with all six members; an absent text or error is null.
    std::string encoded() const;

    bool operator==(const SetupProgress&) const = default;
};

std::string_view stageWord(SetupProgress::Stage stage);

// Makes the folder (private, with its missing parents) and replaces "setup.json" there.
platform::Result<platform::Done> writeSetupProgress(const SetupProgress& progress, const std::filesystem::path& folder);

}  // namespace velto::connect

namespace velto::platform::json {
template <>
struct Decode<connect::SetupProgress::Stage> {
    static connect::SetupProgress::Stage read(const Val& v);
};
}  // namespace velto::platform::json
