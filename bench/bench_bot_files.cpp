// The files the bots wrote, as the file list reads and shows them.
//
// What each line times:
// - read: a "files.list" reply of 10,000 elements read into files.
// - search: the list narrowed to the recent files that match a two-word search, as each keystroke does.
// - group/<way>: the list grouped by category, project or date.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <unicode/calendar.h>
#include <unicode/timezone.h>

#include "Platform/foundation/Date.h"
#include "VeltoKit/worklog/BotFile.h"
#include "VeltoKit/worklog/HistoryCalls.h"

namespace {

using namespace velto;

constexpr int fileCount = 10000;
constexpr double nowUnix = 1797365040;  // Tue Dec 15 2026 in New York

// Each field repeats at its own pace, so the fields mix in many combinations while every run gets
// the same bytes. The times step back 97 seconds a file, which spreads 10,000 files over about 11
// days.
std::string reply() {
    const char* projects[] = {"site", "tv-guide", "budget", "notes", "app"};
    const char* names[] = {"index.ts", "report.pdf", "photo.jpeg", "Résumé.md", "Makefile", "data.json", "backup.zip"};
    const char* machines[] = {"Studio", "Air", "Mac 2", ""};
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < fileCount; ++i) {
        const std::string project = projects[i % 5];
        nlohmann::json f = {{"path", "/Users/ana/Projects/" + project + "/src/part" + std::to_string(i % 97) + "/" + names[i % 7]},
                            {"chatId", "c" + std::to_string(i % 300)},
                            {"chatTitle", "Work on " + project + " " + std::to_string(i % 41)},
                            {"bot", i % 3 ? "claude" : "codex"},
                            {"at", platform::iso8601::writeSeconds(platform::Date::fromUnix(nowUnix - i * 97.0))}};
        // Every fourth file has no project key, though its path still holds the project's folder.
        if (i % 4) f["project"] = project;
        // The empty name stands for no machine: files 3, 7, 11 and so on leave the key out.
        if (machines[i % 4][0]) f["machine"] = machines[i % 4];
        list.push_back(std::move(f));
    }
    return list.dump();
}

// The zone and locale are fixed so that day borders don't follow the settings of the computer
// running this. The calendar takes ownership of the time zone.
std::unique_ptr<icu::Calendar> calendar() {
    UErrorCode status = U_ZERO_ERROR;
    return std::unique_ptr<icu::Calendar>(icu::Calendar::createInstance(
        icu::TimeZone::createTimeZone("America/New_York"), icu::Locale("en_US"), status));
}

// Read once, at the first call, and shared by `search` and `group`. Both call it before their
// loop, so the reading stays out of their times.
const std::vector<kit::BotFile>& files() {
    static const std::vector<kit::BotFile> read = kit::readBotFiles(reply()).value();
    return read;
}

// The reply is built before the loop, so only reading it, and freeing the files read, is timed.
void read(benchmark::State& state) {
    const std::string bytes = reply();
    for (auto _ : state) {
        auto files = kit::readBotFiles(bytes);
        benchmark::DoNotOptimize(files);
    }
    state.SetItemsProcessed(state.iterations() * fileCount);
}

void search(benchmark::State& state) {
    const auto& all = files();
    for (auto _ : state) {
        // "Résumé.md" and "Studio" fall on the same file once in 28, first at file 24, then at 52.
        auto shown = kit::shown(all, kit::FilePlace::kind(kit::FileFilter::all), "resume studio");
        benchmark::DoNotOptimize(shown);
    }
    state.SetItemsProcessed(state.iterations() * fileCount);
}

void group(benchmark::State& state) {
    const auto& all = files();
    const auto cal = calendar();
    // The benchmark's argument is the raw value of the grouping, and the label puts its title on
    // the result line.
    const auto by = static_cast<kit::FileGroup>(state.range(0));
    state.SetLabel(std::string(kit::title(by)));
    for (auto _ : state) {
        // The fixed time that `reply` counts back from is passed as now, so the dates group alike
        // on whatever day this runs.
        auto groups = kit::grouped(all, by, platform::Date::fromUnix(nowUnix), *cal);
        benchmark::DoNotOptimize(groups);
    }
    state.SetItemsProcessed(state.iterations() * fileCount);
}

BENCHMARK(read)->Unit(benchmark::kMillisecond);
BENCHMARK(search)->Unit(benchmark::kMillisecond);
// Both ends of the range are included, so this runs three times, with 0, 1 and 2.
BENCHMARK(group)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
