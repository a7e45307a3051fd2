// The command palette with 5,000 items: building the list, and searching it as each key is typed.
//
// What each line times (a search is made on the list held as a `PaletteCatalog`):
// - items: the list built from 300 projects of 5 parts, 2,000 chats, 600 devices and 600 switches.
// - typed: a three-letter query that finds many items at the start of a word ("pro").
// - loose: a query that is no substring of anything, so every title is walked letter by letter ("mcbk").
// - accented: the three-letter query against titles with accents and full-width letters.
// Then, after those lines, a keystroke against titles with an emoji at 5,000 and 20,000 items, both times
// and their ratio (about 4 when a keystroke costs its list once): through `PaletteIndex::search`, which
// folds every text again, and through a `PaletteCatalog`, which folded them when it was built.
// Last, a pasted query of 4,000 (16,000) characters that almost matches a title four times as long at
// every other place, scored strictly: both times and their ratio (about 4 when the search walks the title
// once, about 16 when it tries the query again at each place).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "VeltoKit/approvals/PaletteIndex.h"
#include "VeltoKit/devices/ControlView.h"

namespace {

using namespace velto::kit;

struct Data {
    status::Status status;
    std::vector<ProjectProgress> progress;
    std::vector<Chat> chats;
    ControlView control;
};

const char* const words[] = {"Project", "Garden", "Taxes", "Photos", "Backup", "Website", "Notes", "Travel", "Reading"};

Data data(bool accented, int scale = 1, const std::string& extra = "") {
    const std::string decor = (accented ? " caf\u00e9 \uff30\uff32\uff2f" : "") + extra;
    Data d;
    for (int p = 0; p < 300 * scale; ++p) {
        status::ProjectInfo info;
        info.id = "p" + std::to_string(p);
        info.name = std::string(words[p % 9]) + " " + std::to_string(p) + decor;
        info.category = p % 2 ? "Work" : "Home";
        d.status.projects.push_back(info);
        ProjectProgress progress;
        progress.project = info.id;
        for (int s = 0; s < 5; ++s)
            progress.parts.push_back({"s" + std::to_string(s), "Step " + std::to_string(s) + " of " + words[(p + s) % 9] + decor, {}});
        d.progress.push_back(progress);
    }
    for (int c = 0; c < 2000 * scale; ++c) {
        Chat chat;
        chat.id = "c" + std::to_string(c);
        chat.title = "About " + std::string(words[c % 9]) + " and the plans for week " + std::to_string(c % 52) + decor;
        chat.project = "p" + std::to_string(c % (300 * scale));
        chat.updatedAt = velto::platform::Date{static_cast<double>(c)};
        d.chats.push_back(chat);
    }
    for (int m = 0; m < 600 * scale; ++m) {
        status::Machine machine;
        machine.id = "m" + std::to_string(m);
        machine.label = "MacBook " + std::to_string(m) + decor;
        machine.role = m % 3 ? "laptop" : "";
        d.status.machines.push_back(machine);
        status::Check check;
        check.name = "job" + std::to_string(m);
        check.kind = "background";
        check.machine = machine.id;
        check.launchdLabel = "com.example.job" + std::to_string(m);
        check.title = "Nightly " + std::string(words[m % 9]) + " job" + decor;
        d.status.checks.push_back(check);
        ControlMachine control;
        control.id = machine.id;
        ControlJob job;
        job.label = *check.launchdLabel;
        job.state = m % 2 ? "off" : "running";
        control.jobs.push_back(job);
        d.control.machines.push_back(control);
    }
    return d;
}

std::vector<PaletteItem> build(const Data& d) {
    return PaletteIndex::items({}, &d.status, d.progress, d.chats, [](const BotID&) { return std::string("Codex"); },
                               &d.control);
}

void items(benchmark::State& state) {
    const Data d = data(false);
    for (auto _ : state) benchmark::DoNotOptimize(build(d));
    state.counters["items"] = static_cast<double>(build(d).size());
}

void search(benchmark::State& state, const char* query, bool accented) {
    const auto list = build(data(accented));
    const PaletteCatalog catalog(list);
    std::size_t found = 0;
    for (auto _ : state) {
        auto sections = catalog.search(query, 8, 8);
        found = 0;
        for (const auto& s : sections) found += s.items.size();
        benchmark::DoNotOptimize(sections);
    }
    state.counters["items"] = static_cast<double>(list.size());
    state.counters["shown"] = static_cast<double>(found);
}

void typed(benchmark::State& state) { search(state, "pro", false); }
void loose(benchmark::State& state) { search(state, "mcbk", false); }
void accented(benchmark::State& state) { search(state, "pro", true); }

// The best of five keystrokes over the list built at `scale`, in milliseconds; `prepare` makes, outside
// the timing, what a keystroke calls.
template <class Prepare>
double keystroke(int scale, Prepare&& prepare) {
    const auto list = build(data(false, scale, " \U0001F680"));
    auto search = prepare(list);
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(search("pro"));
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

template <class Prepare>
void scaling(const char* name, Prepare&& prepare) {
    const double small = keystroke(1, prepare), large = keystroke(4, prepare);
    std::printf("%-22s 5,000 items: %8.2f ms   20,000 items: %8.2f ms   ratio %4.1f\n", name, small, large,
                large / small);
}

// The best of five scores of a query of `chars` characters in a title four times as long, in milliseconds.
double pasted(std::size_t chars) {
    std::string query;
    while (query.size() + 1 < chars) query += "a/";
    query += "b";
    std::string title;
    while (title.size() < chars * 4) title += "a/";
    const PaletteText q(query), t(title);
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(PaletteMatch::score(q, t, false));
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

}  // namespace

BENCHMARK(items)->Unit(benchmark::kMillisecond);
BENCHMARK(typed)->Unit(benchmark::kMillisecond);
BENCHMARK(loose)->Unit(benchmark::kMillisecond);
BENCHMARK(accented)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    scaling("search, folding again", [](const std::vector<PaletteItem>& list) {
        return [&list](const char* query) { return PaletteIndex::search(list, query, 8, 8); };
    });
    scaling("catalog", [](const std::vector<PaletteItem>& list) {
        return [catalog = std::make_shared<PaletteCatalog>(list)](const char* query) { return catalog->search(query, 8, 8); };
    });
    const double small = pasted(4000), large = pasted(16000);
    std::printf("%-22s 4,000 chars: %8.2f ms   16,000 chars: %8.2f ms   ratio %4.1f\n", "pasted query", small, large,
                large / small);
}
