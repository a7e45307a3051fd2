// Reading due days out of typed to-dos.
//
// What each line times (items are words, so the two lines can be compared):
// - titles: 10,000 typed titles of 4 to 9 words, a quarter of them with a due phrase.
// - one text: one text of 100,000 words with a due phrase every 50 words.
// Each position is tried once and every table lookup is a hash lookup, so words per second should be
// about the same on both lines.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <unicode/calendar.h>
#include <unicode/timezone.h>

#include "VeltoKit/inbox/ToDoWords.h"

namespace {

using velto::kit::ToDoWords;

const char* const fillers[] = {"send", "the", "report", "to", "Ada", "water", "plants", "call", "mom", "about", "taxes"};
const char* const phrases[] = {"by Friday", "tomorrow", "in 3 weeks", "on the 1st", "may 5", "3/14"};

std::unique_ptr<icu::Calendar> calendar() {
    UErrorCode status = U_ZERO_ERROR;
    return std::unique_ptr<icu::Calendar>(
        icu::Calendar::createInstance(icu::TimeZone::createTimeZone("UTC"), icu::Locale("en_US"), status));
}

std::size_t wordsIn(const std::string& s) {
    std::size_t n = 0;
    bool in = false;
    for (char c : s) {
        const bool space = c == ' ';
        if (!space && !in) ++n;
        in = !space;
    }
    return n;
}

void titles(benchmark::State& state) {
    const auto cal = calendar();
    std::vector<std::string> typed;
    std::size_t words = 0;
    for (int i = 0; i < 10'000; ++i) {
        std::string t;
        for (int w = 0; w < 4 + i % 6; ++w) t += std::string(fillers[(i + w) % 11]) + " ";
        if (i % 4 == 0) t += phrases[i % 6];
        words += wordsIn(t);
        typed.push_back(std::move(t));
    }
    for (auto _ : state)
        for (const auto& t : typed) benchmark::DoNotOptimize(ToDoWords::read(t, "2025-03-05", *cal));
    state.SetItemsProcessed(state.iterations() * static_cast<long>(words));
}

void oneText(benchmark::State& state) {
    const auto cal = calendar();
    std::string text;
    std::size_t words = 0;
    for (int i = 0; words < 100'000; ++i) {
        const std::string w = i % 50 == 49 ? phrases[i % 6] : fillers[i % 11];
        text += w + " ";
        words += wordsIn(w);
    }
    for (auto _ : state) benchmark::DoNotOptimize(ToDoWords::read(text, "2025-03-05", *cal));
    state.SetItemsProcessed(state.iterations() * static_cast<long>(words));
}

}  // namespace

BENCHMARK(titles)->Unit(benchmark::kMillisecond);
BENCHMARK(oneText)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
