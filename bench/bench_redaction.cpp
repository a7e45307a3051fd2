// Times the redaction of technical texts that are dense with the words secret names are made of: long
// runs of word characters holding such words, as hub logs and reports can carry, with names and values
// to hide among them. The figure to watch is the time for 1 MB of such text; it must grow in step with
// the length (the smaller sizes show the growth).

#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "VeltoKit/problems/ProblemText.h"

namespace {

std::string keywordDense(std::size_t size) {
    static const char* pieces[] = {"key", "token", "secret", "password", "passwd", "pwd", "credential",
                                   "authorization", "cookie", "_", ".", "-", "x9", "Api", "TOKEN"};
    std::mt19937 rng(7);
    std::string out;
    out.reserve(size + 64);
    std::size_t run = 0;
    while (out.size() < size) {
        out += pieces[rng() % std::size(pieces)];
        run++;
        // Long runs of about 100 KB, with names and values to hide between them.
        if (run % 20000 == 0) out += " \"api_token\": \"abc123\", key=s3cr3tValue1234 ";
    }
    out.resize(size);
    return out;
}

void redactKeywordDense(benchmark::State& state) {
    const std::string text = keywordDense(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::string out = velto::kit::ProblemText::redact(text);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(redactKeywordDense)->Arg(9 << 10)->Arg(72 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
