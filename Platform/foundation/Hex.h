#pragma once
// Hexadecimal digits, one table for every writer and reader of them.

#include <string>
#include <string_view>

namespace velto::platform {

enum class HexCase { lower, upper };

// The digit of a value 0-15.
constexpr char hexDigit(unsigned value, HexCase letters = HexCase::lower) {
    return (letters == HexCase::lower ? "0123456789abcdef" : "0123456789ABCDEF")[value & 15];
}
// The value of a digit in either case, or -1.
constexpr int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Two digits per byte, high first.
void appendHex(std::string& out, unsigned char byte, HexCase letters = HexCase::lower);
std::string hexEncoded(std::string_view bytes, HexCase letters = HexCase::lower);

}  // namespace velto::platform
