// Times the sign-in reader over a login's output that never shows the page, fed in the small pieces a
// pipe may hand over: progress lines with colour and cursor sequences, as an installer that runs first
// prints them. The figure to watch is the time per byte; it must stay the same from 16 KB to 1 MB (the
// kept output is cut and searched afresh at 64,000 characters, which adds a little at each cut). The
// same holds for one letter under endless combining marks, which the break rules make one character.

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "VeltoConnect/providers/SignInSessions.h"

namespace {

std::string progressOutput(std::size_t size) {
    std::string out;
    for (int i = 0; out.size() < size; ++i) out += "\x1b[2K\r\x1b[32mDownloading\x1b[0m " + std::to_string(i % 100) + "% é\r\n";
    out.resize(size);
    return out;
}

void readInSmallPieces(benchmark::State& state) {
    const std::string output = progressOutput(static_cast<std::size_t>(state.range(0)));
    const velto::connect::SignInHosts hosts;
    for (auto _ : state) {
        velto::connect::SignInReader reader(velto::connect::SignInKind::claude, hosts);
        for (std::size_t at = 0; at < output.size(); at += 16)
            benchmark::DoNotOptimize(reader.feed(std::string_view(output).substr(at, 16)));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(readInSmallPieces)->Arg(16 << 10)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void readOneEndlessCharacter(benchmark::State& state) {
    std::string output = "e";
    while (output.size() < static_cast<std::size_t>(state.range(0))) output += "\xcc\x81";
    const velto::connect::SignInHosts hosts;
    for (auto _ : state) {
        velto::connect::SignInReader reader(velto::connect::SignInKind::claude, hosts);
        for (std::size_t at = 0; at < output.size(); at += 16)
            benchmark::DoNotOptimize(reader.feed(std::string_view(output).substr(at, 16)));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(readOneEndlessCharacter)->Arg(64 << 10)->Arg(256 << 10)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
