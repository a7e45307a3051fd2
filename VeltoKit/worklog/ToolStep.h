#pragma once
// One tool call as the work log shows it, and the facts its session updates bring, merged one update at
// a time.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "VeltoKit/foundation/AcpUpdate.h"
#include "VeltoKit/foundation/AcpUpdateParts.h"
#include "VeltoKit/foundation/VeltoCard.h"

namespace velto::kit {

struct StepInput {
    std::optional<std::string> query;
    std::optional<std::string> url;
    std::optional<std::string> skill;
    std::optional<std::string> description;
    std::optional<std::string> pattern;

    bool operator==(const StepInput&) const = default;
};

struct ToolStep {
    std::string id;
    std::string icon;
    std::string running;
    std::string finished;
    bool failed = false;
    bool isDone = true;
    std::optional<std::string> command;
    std::optional<std::string> path;
    std::vector<AcpToolContent> contents;
    std::optional<std::string> output;
    std::optional<int64_t> exitCode;
    std::optional<std::string> toolName;
    std::optional<std::string> veltoTool;
    std::optional<AcpToolCard> card;
    std::optional<VeltoCard> display;
    std::optional<platform::Date> startedAt;
    std::optional<platform::Date> endedAt;
    std::optional<std::string> background;
    std::optional<std::string> description;
    std::optional<int64_t> updateOffset;
    std::optional<std::string> title;
    std::optional<std::string> toolKind;
    StepInput input;
    std::optional<std::string> parent;
    std::optional<std::string> veltoDoor;

    // The texts of the text contents, in order.
    std::vector<std::string> texts() const;
    bool hasDetails() const { return command || output || !contents.empty(); }

    bool operator==(const ToolStep&) const = default;
};

// What is known of one call so far.
struct ToolFacts {
    std::string id;
    std::optional<std::string> name;
    std::optional<std::string> title;
    std::optional<std::string> kind;
    std::optional<std::string> status;
    std::vector<std::string> paths;
    std::optional<std::string> command;
    std::optional<std::string> query;
    std::optional<std::string> url;
    std::optional<std::string> pattern;
    std::optional<std::string> parent;
    std::optional<std::string> skill;
    std::vector<AcpToolContent> contents;
    std::string output;
    std::optional<int64_t> exitCode;
    std::optional<AcpToolCard> card;
    std::optional<platform::Date> startedAt;
    std::optional<platform::Date> endedAt;
    std::optional<std::string> background;
    std::optional<std::string> description;
    std::optional<int64_t> updateOffset;

    // The characters of `output` when it was `bytes` long, so a piece is counted, never the held text.
    struct OutputCount {
        std::size_t bytes = 0;
        std::size_t characters = 0;
        bool operator==(const OutputCount&) const = default;
    };
    OutputCount outputCount;

    // A result line's record: the card it asks to show.
    struct Result {
        std::optional<VeltoCard> display;
    };

    ToolFacts(std::string id, std::optional<int64_t> updateOffset) : id(std::move(id)), updateOffset(updateOffset) {}

    // Output past this many UTF-8 bytes is cut back to its last `outputKeep` characters; whatever one
    // character may weigh, it is then held to its last `outputBound` bytes.
    static constexpr std::size_t outputBound = 80'000;
    static constexpr std::size_t outputKeep = 40'000;

    void merge(const AcpUpdate& update);
    ToolStep step() const;
    // The paths the call changed, for the log's changed files.
    std::vector<std::string> changedPaths() const;

    bool operator==(const ToolFacts&) const = default;
};

// A command as the shell was asked to run it, without its "/bin/zsh -lc '…'" wrapping.
std::string unwrapShell(std::string_view command);
// The last characters of a grown output, within the bound.
void boundOutput(std::string& output);
// Appends a piece and bounds the output as `boundOutput` does, walking only the piece and what is cut.
void holdOutput(std::string& output, ToolFacts::OutputCount& count, std::string_view piece);

}  // namespace velto::kit
