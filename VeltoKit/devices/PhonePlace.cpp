/*
 * Writes a PhonePlace as one line of text and splits such a line back into its fields, giving none
 * for a malformed one.
 */
#include "VeltoKit/devices/PhonePlace.h"

#include <array>

namespace velto::kit {

std::string PhonePlace::saved() const {
    return tab + "|" + pages + "|" + more.value_or("") + "|" + plus.value_or("");
}

std::optional<PhonePlace> PhonePlace::fromSaved(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    std::array<std::string_view, 4> pieces;
    std::size_t count = 0, start = 0;
    for (;;) {
        const std::size_t bar = text->find('|', start);
        // Checked before the write below, so the index never leaves the array.
        if (count == pieces.size()) return std::nullopt;  // a fifth piece
        pieces[count++] = text->substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    // "a|b||" has four pieces and gives a place without more and plus; "a|b" has two and gives
    // none.
    if (count != pieces.size() || pieces[0].empty() || pieces[1].empty()) return std::nullopt;
    auto optionalPiece = [](std::string_view piece) {
        return piece.empty() ? std::nullopt : std::optional<std::string>(piece);
    };
    return PhonePlace{std::string(pieces[0]), std::string(pieces[1]), optionalPiece(pieces[2]), optionalPiece(pieces[3])};
}

}  // namespace velto::kit
