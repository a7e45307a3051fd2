// Filtering the saved chats by a search text, as the history screen does on every keystroke.
//
// What each line times (items are records, so the lines can be compared):
// - one search: 5,000 records with accented bots and projects looked through by one ChatRecordSearch,
//   whose locale search is built once.
// - a search per record: the same records, each asked with ChatRecord::matches, which builds its own.
// The first should cost a fraction of the second; both grow with the records.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "VeltoKit/history/ChatRecord.h"

namespace {

using velto::kit::ChatRecord;
using velto::kit::ChatRecordSearch;

const char* const titles[] = {"Landing page", "Taxes", "Été plans", "Garden beds", "Quarterly report", "Trip to Zürich"};
const char* const bots[] = {"Zoë", "codex", "claude", "Hermès"};
const char* const projects[] = {"website", "home", "Büro"};

std::vector<ChatRecord> records(std::size_t n) {
    std::vector<ChatRecord> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        ChatRecord r;
        r.id = "c" + std::to_string(i);
        r.title = std::string(titles[i % std::size(titles)]) + " " + std::to_string(i);
        r.bots = {bots[i % std::size(bots)], bots[(i + 1) % std::size(bots)]};
        if (i % 3 != 0) r.project = projects[i % std::size(projects)];
        out.push_back(std::move(r));
    }
    return out;
}

constexpr const char* searched = "zurich";

void OneSearch(benchmark::State& state) {
    const auto list = records(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const ChatRecordSearch search(searched, "en_US");
        std::size_t found = 0;
        for (const auto& r : list) found += search.matches(r) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void ASearchPerRecord(benchmark::State& state) {
    const auto list = records(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::size_t found = 0;
        for (const auto& r : list) found += r.matches(searched, "en_US") ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

}  // namespace

BENCHMARK(OneSearch)->Name("one search")->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(ASearchPerRecord)->Name("a search per record")->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
