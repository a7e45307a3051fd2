/*
 * Single passes over a text with table lookups, forward or, in spanBack, backward from an end the
 * caller gives.
 */
#include "Platform/foundation/ByteSet.h"

namespace velto::platform {

std::size_t ByteSet::find(std::string_view text, std::size_t from) const {
    for (std::size_t i = from; i < text.size(); ++i)
        if (has(text[i])) return i;
    return std::string_view::npos;
}

std::size_t ByteSet::findNotAfter(std::string_view text, std::size_t from, const ByteSet& notAfter) const {
    // The text's first byte has none before it and so can't be ruled out; for a later `from`, the
    // byte just before it still counts.
    for (std::size_t i = from; i < text.size(); ++i)
        if (has(text[i]) && (i == 0 || !notAfter.has(text[i - 1]))) return i;
    return std::string_view::npos;
}

std::size_t ByteSet::span(std::string_view text, std::size_t from) const {
    std::size_t i = from;
    while (i < text.size() && has(text[i])) ++i;
    return i;
}

std::size_t ByteSet::spanBack(std::string_view text, std::size_t to) const {
    std::size_t i = to;
    while (i > 0 && has(text[i - 1])) --i;
    return i;
}

}  // namespace velto::platform
