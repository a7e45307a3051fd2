// One long line of tool output or reply text through the readers that word it: a "tried:" piece with a
// run of blanks and one with a run of digits, the count of lines ending in a bracketed address, and the
// plain text of a reply made of "&", and the plain note of one long path and of a long line of prose with hashes,
// paths and branches. Each runs at two sizes four times apart; the ratio of the two times
// is about 4 when the work grows with the line, about 16 when it grows with its square. Times are per run.

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "VeltoKit/approvals/PlainNote.h"
#include "VeltoKit/worklog/ReplyBlocks.h"
#include "VeltoKit/worklog/StepAttempts.h"
#include "VeltoKit/worklog/StepText.h"

using namespace velto::kit;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string repeated(std::string_view piece, std::size_t size) {
    std::string out;
    out.reserve(size + piece.size());
    while (out.size() < size) out += piece;
    return out;
}

volatile std::size_t sink = 0;

void twoSizes(const char* name, std::size_t small, const std::function<std::string(std::size_t)>& make,
              const std::function<std::size_t(const std::string&)>& work) {
    const std::string a = make(small), b = make(small * 4);
    // Warmed up, and repeated until the smaller size takes a measurable time; the larger repeats as often.
    int reps = 1;
    auto timed = [&](const std::string& t) {
        return seconds([&] {
            for (int i = 0; i < reps; ++i) sink = sink + work(t);
        }) / reps;
    };
    while (timed(a) * reps < 0.05 && reps < (1 << 20)) reps *= 2;
    const double ta = timed(a);
    const double tb = timed(b);
    std::printf("%-34s %8zu B %12.3f ms   %8zu B %12.3f ms   ratio %5.1f\n", name, a.size(), ta * 1e3, b.size(), tb * 1e3,
                ta > 0 ? tb / ta : 0.0);
}

std::size_t attempts(const std::string& line) {
    auto a = Steps::attemptsOf(line);
    return a ? a->size() : 0;
}

}  // namespace

int main() {
    twoSizes("tried: a blank run", 8000, [](std::size_t n) { return "tried: route: b" + std::string(n, ' ') + "c"; },
             attempts);
    twoSizes("tried: a digit run", 8000, [](std::size_t n) { return "tried: route: worked (" + std::string(n, '7'); },
             attempts);
    twoSizes("result count, one line", 36'000, [](std::size_t n) { return repeated("(http://x", n); },
             [](const std::string& t) { return static_cast<std::size_t>(Steps::resultCount(t)); });
    twoSizes("plain reply of \"&\"", 256 * 1024, [](std::size_t n) { return std::string(n, '&'); },
             [](const std::string& t) { return plainReply(t).size(); });
    const auto noteSize = [](const std::string& t) { return plainNote(t).value_or("").size(); };
    twoSizes("plain note of one path", 1 << 18, [](std::size_t n) { return repeated("a/", n); }, noteSize);
    twoSizes("plain note of prose", 1 << 18,
             [](std::size_t n) {
                 return repeated("Committed a1b2c3d4 to branch team/fix-2 in ~/code/app/main.swift, see src/x.cpp.  ", n);
             },
             noteSize);
    std::printf("sink %zu\n", static_cast<std::size_t>(sink));
}
