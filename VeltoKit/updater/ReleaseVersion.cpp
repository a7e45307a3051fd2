/*
 * Reads a version text into four numbers and orders two texts by them. The two accepted shapes
 * can't overlap, since the first number stays below 1000 in one and starts there in the other, so
 * a dated build sorts above every three-part version.
 */
#include "VeltoKit/updater/ReleaseVersion.h"

#include <vector>

namespace velto::kit {

std::optional<ReleaseVersion::Parts> ReleaseVersion::parts(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    std::vector<int> numbers;
    std::size_t start = 0;
    for (;;) {
        std::size_t dot = text->find('.', start);
        auto piece = text->substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // An empty piece refuses "1..2" and a trailing dot. Four digits at most keep n within
        // 9999, so neither it nor the subtraction in compare() can overflow.
        if (piece.empty() || piece.size() > 4 || numbers.size() == 4) return std::nullopt;
        int n = 0;
        for (char c : piece) {
            if (c < '0' || c > '9') return std::nullopt;
            n = n * 10 + (c - '0');
        }
        numbers.push_back(n);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (numbers.size() == 3) {
        if (numbers[0] < 1 || numbers[0] > 999 || numbers[1] > 999 || numbers[2] > 999) return std::nullopt;
        return Parts{numbers[0], numbers[1], numbers[2], 0};
    }
    if (numbers.size() == 4) {
        if (numbers[0] < 1000 || numbers[1] < 1 || numbers[1] > 12 || numbers[2] < 1 || numbers[2] > 31)
            return std::nullopt;
        return Parts{numbers[0], numbers[1], numbers[2], numbers[3]};
    }
    return std::nullopt;
}

int ReleaseVersion::compare(std::optional<std::string_view> a, std::optional<std::string_view> b) {
    auto pa = parts(a);
    auto pb = parts(b);
    if (!pa || !pb) return pa ? 1 : pb ? -1 : 0;
    // The first differing part decides: "1.10.0" against "1.9.3" gives 10 - 9 = 1, so a is newer.
    for (std::size_t i = 0; i < 4; ++i)
        if ((*pa)[i] != (*pb)[i]) return (*pa)[i] - (*pb)[i];
    return 0;
}

}  // namespace velto::kit
