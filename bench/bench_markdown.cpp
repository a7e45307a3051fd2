// Streams a generated 1 MB reply (paragraphs, lists, tables, quotes, fences) into a markdown reader in
// 40-byte deltas, taking a snapshot after each and comparing it with the last, as a chat's message model
// does; then one 1 MB code block the same way. Prints the rate, a delta's mean cost over the first and the
// last 64 KB (the frozen blocks cost nothing, so the two are alike), and the code block's at 64 KB and 1 MB.
// Then one open table, list, code block and quote streamed the same way at two sizes four times apart,
// with the ratio of the two best-of-three times (about 4 when a snapshot costs its new bytes, about 16
// when it costs the block). Last, one open line without a line feed, streamed in 20-byte pieces at 16 KB
// and 64 KB: a paragraph, a quote, half lines that read as nothing yet or could still become a marker
// (blanks, digits, hashes, a word and then blanks), and a heading, a list item and a table row.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "VeltoKit/worklog/ReplyBlocks.h"

using namespace velto::kit;
using Clock = std::chrono::steady_clock;

namespace {

std::string reply(std::size_t size) {
    std::string out;
    for (std::size_t i = 0; out.size() < size; ++i) {
        switch (i % 6) {
            case 0: out += "## Part " + std::to_string(i) + "\n\nSome *bold* words and a `span` run on for a while, "
                           "then a [link](https://x.test) and more plain words to read.\nA second line.\n\n"; break;
            case 1: out += "- first item with words\n- second item\n  continued here\n1. numbered\n\n"; break;
            case 2: out += "| name | value |\n|---|---:|\n| a | 1 |\n| b | 2 |\n\n"; break;
            case 3: out += "> a quoted line\n> and another\n\n"; break;
            case 4: out += "```cpp\nint main() {\n    return 0;\n}\n```\n"; break;
            default: out += "Plain closing words of the section.\n\n"; break;
        }
    }
    out.resize(size);
    return out;
}

struct Run {
    double seconds = 0;
    std::vector<double> costs;  // per delta, in microseconds
    std::size_t changes = 0;    // snapshots unlike the one before
};

Run stream(const std::string& text, std::size_t delta) {
    Run run;
    MarkdownReader reader;
    ReplyBlocks last = reader.snapshot();
    const auto start = Clock::now();
    for (std::size_t from = 0; from < text.size(); from += delta) {
        const auto t0 = Clock::now();
        reader.append(std::string_view(text).substr(from, delta));
        ReplyBlocks shot = reader.snapshot();
        if (!(shot == last)) {
            ++run.changes;
            last = std::move(shot);
        }
        run.costs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return run;
}

// The best of three runs: the machine is shared, and a figure of a few milliseconds moves with its load.
double bestSeconds(const std::string& text, std::size_t delta) {
    double best = stream(text, delta).seconds;
    for (int i = 0; i < 2; ++i) best = std::min(best, stream(text, delta).seconds);
    return best;
}

double meanOver(const std::vector<double>& costs, std::size_t first, std::size_t count) {
    double sum = 0;
    for (std::size_t i = first; i < first + count && i < costs.size(); ++i) sum += costs[i];
    return sum / static_cast<double>(count);
}

enum class Open { table, list, code, quote };

std::string openBlock(Open kind, std::size_t rows) {
    std::string out = kind == Open::table ? "| name | value | note |\n|---|---:|---|\n" : kind == Open::code ? "```\n" : "";
    for (std::size_t i = 0; i < rows; ++i) {
        const std::string n = std::to_string(i);
        switch (kind) {
        case Open::table: out += "| row " + n + " | " + n + " | some words |\n"; break;
        case Open::list: out += "- item " + n + " with a few words\n  and more\n"; break;
        case Open::code: out += "    let value" + n + " = compute(" + n + ");\n"; break;
        case Open::quote: out += ">  quoted line " + n + " with some words that run on a little  \n"; break;
        }
    }
    return out;
}

void scaling(Open kind) {
    constexpr std::size_t rows = 1000;
    const double small = bestSeconds(openBlock(kind, rows), 40);
    const double large = bestSeconds(openBlock(kind, rows * 4), 40);
    const char* name = kind == Open::table  ? "table"
                       : kind == Open::list ? "list"
                       : kind == Open::code ? "code block"
                                            : "quote";
    std::printf("one open %s: %zu rows %.2f ms, %zu rows %.2f ms, ratio %.1f\n", name, rows, small * 1e3, rows * 4,
                large * 1e3, large / small);
}

void longLine(const char* name, const std::string& lead, char fill = 'a') {
    constexpr std::size_t size = 16 << 10;
    const double small = bestSeconds(lead + std::string(size, fill), 20);
    const double large = bestSeconds(lead + std::string(size * 4, fill), 20);
    std::printf("one open %s line: %zu KB %.2f ms, %zu KB %.2f ms, ratio %.1f\n", name, size >> 10, small * 1e3,
                (size * 4) >> 10, large * 1e3, large / small);
}

}  // namespace

int main() {
    constexpr std::size_t size = 1 << 20, delta = 40, window = (64 << 10) / delta;
    const std::string text = reply(size);
    const Run mixed = stream(text, delta);
    if (mixed.changes == 0) std::puts("no snapshot changed");
    std::printf("mixed reply: %.1f MB/s\n", static_cast<double>(size) / (1 << 20) / mixed.seconds);
    std::printf("  mean delta, first 64 KB: %.2f us; last 64 KB: %.2f us\n", meanOver(mixed.costs, 0, window),
                meanOver(mixed.costs, mixed.costs.size() - window, window));

    std::string code = "```\n";
    for (std::size_t i = 0; code.size() < size; ++i) code += "    let value" + std::to_string(i) + " = compute(" + std::to_string(i) + ");\n";
    code.resize(size);
    const Run fence = stream(code, delta);
    std::printf("one code block: %.2f MB/s\n", static_cast<double>(size) / (1 << 20) / fence.seconds);
    std::printf("  mean delta around 64 KB: %.2f us; around 1 MB: %.2f us\n", meanOver(fence.costs, window - 32, 64),
                meanOver(fence.costs, fence.costs.size() - 64, 64));
    scaling(Open::table);
    scaling(Open::list);
    scaling(Open::code);
    scaling(Open::quote);
    longLine("paragraph", "");
    longLine("quote", "> ");
    longLine("blank", "", ' ');
    longLine("digit", "", '7');
    longLine("hash", "", '#');
    longLine("word-then-blanks", "word", ' ');
    longLine("heading", "## ");
    longLine("list item", "- ");
    longLine("table row", "| ");
    return 0;
}
