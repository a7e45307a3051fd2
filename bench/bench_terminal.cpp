// Feeds one recorded-like terminal stream (a colourful build log, a full-screen program redrawing, long
// UTF-8 text with wide characters; 50 MB in all) to TerminalScreen and to libvterm with a screen of the
// same size, and prints the throughput of both.

#include "VeltoKit/terminal/TerminalScreen.h"

#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kColumns = 120;
constexpr int kRows = 40;
constexpr std::size_t kTotal = 50u << 20;
constexpr std::size_t kChunk = 65536;  // what one read of the pseudoterminal hands over

// Appends whole entries until the size is reached, so the result may run past `bytes` by part of
// one entry. Of eight equally likely draws, one gives a three-line warning, one a link line and
// six a plain compile line. The lines end in \r\n because a bare line feed would leave the cursor
// in its column.
std::string buildLog(std::mt19937& rng, std::size_t bytes) {
    const char* dirs[] = {"src/core", "src/net", "src/ui/widgets", "lib/json", "tests/unit", "third_party/zlib"};
    const char* files[] = {"Parser", "Socket", "Window", "Reader", "Scheduler", "Inflate", "Cache", "Layout"};
    const char* warnings[] = {"unused variable 'n' [-Wunused-variable]",
                              "comparison of integer expressions of different signedness [-Wsign-compare]",
                              "'x' may be used uninitialized [-Wmaybe-uninitialized]"};
    std::string out;
    int step = 0;
    while (out.size() < bytes) {
        const char* dir = dirs[rng() % std::size(dirs)];
        const char* file = files[rng() % std::size(files)];
        // 7 and 101 share no factor, so the figure runs through 0 to 100 before repeating, jumping
        // about on the way: step 14 gives 98, step 15 gives 105 % 101 = 4.
        int percent = (step++ * 7) % 101;
        char line[512];
        switch (rng() % 8) {
            case 0: {
                std::snprintf(line, sizeof line,
                              "\x1b[1m%s/%s.cpp:%u:%u: \x1b[35mwarning: \x1b[0m\x1b[1m%s\x1b[0m\r\n"
                              "  %4u |     int n = compute(\x1b[32mvalue\x1b[0m, %u);\r\n"
                              "       |         \x1b[32m^\x1b[0m\r\n",
                              dir, file, unsigned(rng() % 900 + 1), unsigned(rng() % 80 + 1),
                              warnings[rng() % std::size(warnings)], unsigned(rng() % 900 + 1),
                              unsigned(rng() % 100));
                break;
            }
            case 1:
                std::snprintf(line, sizeof line, "\x1b[1;32m[%3d%%]\x1b[0m \x1b[32m\x1b[1mLinking CXX static library lib%s.a\x1b[0m\r\n",
                              percent, file);
                break;
            default:
                std::snprintf(line, sizeof line,
                              "\x1b[32m[%3d%%]\x1b[0m Building CXX object %s/CMakeFiles/%s.dir/%s.cpp.o\r\n", percent,
                              dir, file, file);
                break;
        }
        out += line;
    }
    return out;
}

// Draws frames in place: a header on row 1, coloured cells on rows 2 to 39, one line scrolled in,
// then a footer on row 40. The size is checked between frames, so the last frame is always whole.
std::string fullScreen(std::mt19937& rng, std::size_t bytes) {
    const char* words[] = {"PID", "USER", "cpu", "mem", "kworker/0:1", "systemd", "postgres", "node", "zsh", "sshd"};
    // Switches to the alternate screen, hides the cursor and limits scrolling to rows 2 to 39,
    // which keeps the header and footer in place. The 39 is kRows - 1 written out, here and in the
    // cursor move below, so a change of kRows must reach both.
    std::string out = "\x1b[?1049h\x1b[?25l\x1b[2;39r";
    unsigned frame = 0;
    while (out.size() < bytes) {
        out += "\x1b[H\x1b[7m Tasks: ";
        out += std::to_string(200 + frame % 50);
        out += " total, load average: 0.42 0.51 0.60";
        out += "\x1b[K\x1b[27m";
        for (int row = 2; row < kRows; ++row) {
            out += "\x1b[" + std::to_string(row) + ";1H";
            if (rng() % 4 == 0) out += "\x1b[38;2;" + std::to_string(rng() % 256) + ";120;40m";
            else out += "\x1b[38;5;" + std::to_string(rng() % 256) + "m";
            // Eight cells padded to 14 columns fill 112 of the 120, so a row never wraps; the
            // erase after the loop clears the other eight.
            for (int col = 0; col < 8; ++col) {
                char cell[32];
                std::snprintf(cell, sizeof cell, "%-14s", words[rng() % std::size(words)]);
                out += cell;
            }
            out += "\x1b[0m\x1b[K";
        }
        // The log pane scrolls inside its region.
        out += "\x1b[39;1H\n\x1b[1;33mevent\x1b[0m " + std::to_string(frame) + "\x1b[K";
        out += "\x1b[" + std::to_string(kRows) + ";1H\x1b[44m q quit  h help  / search \x1b[K\x1b[0m";
        ++frame;
    }
    // Undoes the opening modes, so that text following this part in the stream meets the main
    // screen with its full scroll region.
    out += "\x1b[r\x1b[?25h\x1b[?1049l";
    return out;
}

std::string wideText(std::mt19937& rng, std::size_t bytes) {
    const char* pieces[] = {"Grüße aus Köln, ", "naïve café déjà vu, ", "Привет, мир! ", "中文字符的宽度是两个单元格。",
                            "日本語のテキスト、", "한국어 문장입니다 ", "😀🎉🚀 ", "e\xCC\x81\xCC\x82 combining ",
                            "ελληνικά γράμματα ", "שלום עולם ", "ＦＵＬＬＷＩＤＴＨ "};
    std::string out;
    while (out.size() < bytes) {
        // Long paragraphs that the terminal wraps itself.
        int length = 20 + int(rng() % 40);
        for (int i = 0; i < length; ++i) out += pieces[rng() % std::size(pieces)];
        out += "\r\n";
    }
    return out;
}

// The seed is fixed and the three parts draw from one generator in turn, so changing how often one
// part draws also changes the parts after it.
std::string stream() {
    std::mt19937 rng(20240601);
    std::string part1 = buildLog(rng, 1u << 20), part2 = fullScreen(rng, 1u << 20), part3 = wideText(rng, 1u << 20);
    std::string out;
    // Sixteen rounds of the three parts come to a little over 48 MB and the seventeenth to a
    // little over 51 MB, so the 53 MB reserved here spare any regrowth.
    out.reserve(kTotal + (3u << 20));
    while (out.size() < kTotal) {
        out += part1;
        out += part2;
        out += part3;
    }
    // Cuts at a byte count, so the stream may end inside an escape sequence or a character.
    out.resize(kTotal);
    return out;
}

// Returns the best of three rounds, the one least disturbed by other load, in units of 2^20 bytes:
// 50 MB in 0.5 s gives 100. Whatever `feed` does is timed, including setting up and tearing down
// its terminal.
template <class Feed>
double megabytesPerSecond(const std::string& bytes, Feed feed) {
    double best = 0;
    for (int round = 0; round < 3; ++round) {
        auto start = std::chrono::steady_clock::now();
        feed(bytes);
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::max(best, double(bytes.size()) / (1u << 20) / took.count());
    }
    return best;
}

}  // namespace

int main() {
    const std::string bytes = stream();
    std::size_t checksum = 0;

    double ours = megabytesPerSecond(bytes, [&](const std::string& in) {
        velto::kit::TerminalScreen screen(velto::kit::TerminalSize(kColumns, kRows));
        // The 50 MB make 800 chunks. A chunk may end inside an escape sequence or a UTF-8
        // character, so the parser has to carry its state into the next feed. Replies are taken
        // after each chunk, within the timed part.
        for (std::size_t at = 0; at < in.size(); at += kChunk) {
            screen.feed(std::string_view(in).substr(at, kChunk));
            auto replies = screen.takeReplies();
            checksum += replies.size();
        }
        // Feeding results into the printed checksum keeps the compiler from dropping the work as
        // unused.
        checksum += std::size_t(screen.lineCount()) + screen.lines()[0].text().size();
    });

    double theirs = megabytesPerSecond(bytes, [&](const std::string& in) {
        // libvterm takes rows before columns, the reverse of TerminalSize above.
        VTerm* vt = vterm_new(kRows, kColumns);
        vterm_set_utf8(vt, 1);
        VTermScreen* screen = vterm_obtain_screen(vt);
        // Without this libvterm has no second buffer to switch to, and the full-screen part would
        // draw over the main one. The reset that follows must come before the first input.
        vterm_screen_enable_altscreen(screen, 1);
        vterm_screen_reset(screen, 1);
        for (std::size_t at = 0; at < in.size(); at += kChunk) {
            vterm_input_write(vt, in.data() + at, std::min(kChunk, in.size() - at));
        }
        VTermScreenCell cell;
        vterm_screen_get_cell(screen, VTermPos{0, 0}, &cell);
        checksum += cell.chars[0];
        // Frees the screen along with the terminal, so the cell has to be read before this.
        vterm_free(vt);
    });

    std::printf("stream: %zu MB (build log, full-screen redraw, wide UTF-8 text), screen %dx%d\n", kTotal >> 20,
                kColumns, kRows);
    std::printf("TerminalScreen: %.1f MB/s\n", ours);
    std::printf("libvterm: %.1f MB/s\n", theirs);
    // Above 1 means TerminalScreen was faster: 200 against 100 MB/s prints 2.00.
    std::printf("parser/libvterm ratio %.2f\n", ours / theirs);
    std::printf("(checksum %zu)\n", checksum);
    return 0;
}
