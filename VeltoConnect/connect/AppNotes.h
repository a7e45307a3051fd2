#pragma once
// The application's own notes on the first-run flow, kept in "app.json" in the connect folder.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"

namespace velto::connect {

struct AppNotes {
    bool welcomed = false;
    bool firstRunBegan = false;
    std::vector<std::string> skipped;
    bool loginTaken = false;
    bool jobsWorked = false;

    // Each member on its own: a missing or mistyped one takes its default.
    static AppNotes read(const platform::json::Obj& o);
    // Fails only when the bytes aren't a JSON object.
    static platform::Result<AppNotes, platform::json::DecodeError> decode(std::string_view bytes);
    std::string encoded() const;

    bool operator==(const AppNotes&) const = default;
};

// Replaces "app.json" in an existing folder.
platform::Result<platform::Done> writeAppNotes(const AppNotes& notes, const std::filesystem::path& folder);

}  // namespace velto::connect
