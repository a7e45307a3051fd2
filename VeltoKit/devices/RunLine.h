#pragma once
// A chat's last run summed up in one line, marked when it reports a problem; and the tidying of a run's
// problem note so that it reads on after "Failed: ".

#include <optional>
#include <string>
#include <string_view>

#include "VeltoKit/foundation/LastRun.h"

namespace velto::kit {

struct RunLine {
    std::string text;
    bool isProblem = false;  // the failure line and the no-answer line
    bool operator==(const RunLine&) const = default;
};

// "Stopped", "Failed: …", "No answer to “…”", or what the run did: "Edited a.swift · ran 3 commands";
// none when it did nothing worth a line.
std::optional<RunLine> line(const LastRun& run);

// Trimmed, without trailing full stops, its first letter lowered when it opens with a word such as "The"
// or "Couldn't".
std::string tidyNote(std::string_view note);

}  // namespace velto::kit
