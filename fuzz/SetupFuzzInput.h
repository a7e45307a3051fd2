#pragma once
// How a fuzz input drives the set-up, away and backup readers, shared by the fuzz target and the test
// that replays inputs: the bytes are read as each record, as set-up tool output (whole and in two
// pieces) and as a failure text, and the promises of each reader are checked.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/Json.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/setup/Away.h"
#include "VeltoKit/setup/BackupRules.h"
#include "VeltoKit/setup/BundledSetup.h"
#include "VeltoKit/setup/FirstRun.h"
#include "VeltoKit/setup/FirstRunSetup.h"
#include "VeltoKit/setup/FirstRunTest.h"
#include "VeltoKit/setup/SetupProgress.h"

namespace velto::fuzz {

// The first broken promise, or empty.
inline std::string runSetupInput(const std::uint8_t* data, std::size_t size) {
    namespace json = platform::json;
    using namespace kit::setup;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    (void)json::decode<AwayStatus>(bytes);
    (void)json::decode<SetupChecklist>(bytes);
    (void)json::decode<FirstRunTest>(bytes);
    (void)json::decode<BackupView>(bytes);
    (void)json::decode<BackupImported>(bytes);
    (void)BackupRules::refusal(bytes);

    auto rows = Away::startingRows(AwayKind::tailscale);
    const auto progress = AwayProgress::lines(bytes);
    for (const auto& line : progress) rows = Away::apply(line, std::move(rows));
    if (rows.size() > 6 + progress.size()) return "applying lines made more rows than lines";
    for (const auto& row : rows)
        if (row.open && row.open->scheme() != "https") return "a step row kept a link that isn't https";

    BundledSetup::LineReader whole, split;
    auto all = whole.add(bytes);
    auto first = split.add(bytes.substr(0, size / 2));
    auto second = split.add(bytes.substr(size / 2));
    first.insert(first.end(), second.begin(), second.end());
    if (first != all) return "output split in two read differently";
    (void)BundledSetup::ending(1, false, 127, all);

    if (auto read = SetupProgress::read(bytes); read && read->error && read->stage != SetupProgress::Stage::failed)
        return "an error on a stage that didn't fail";
    const std::string safe = FirstRunSetup::safeFailure(bytes);
    if (safe.empty() || safe.back() != '.') return "a safe failure that isn't a sentence";
    if (platform::graphemeCount(safe) > 141) return "a safe failure longer than 140 characters";
    if (safe.find("[hidden]") != std::string::npos) return "a safe failure that shows the hidden mark";
    if (auto sentence = SetupProgress::shortSentence(bytes); sentence && platform::graphemeCount(*sentence) > 221)
        return "a short sentence longer than 220 characters";

    const std::string record = BundledSetup::record(SetupProgress::Stage::failed, bytes, bytes, platform::Date{}, 1);
    auto back = SetupProgress::read(record);
    if (!back || back->stage != SetupProgress::Stage::failed) return "setup.json bytes didn't read back";
    return {};
}

}  // namespace velto::fuzz
