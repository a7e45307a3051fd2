#pragma once
// Random (version 4) UUIDs in the platform's 36-character upper-case text form.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velto::platform {

class Uuid {
public:
    static Uuid random();
    static std::optional<Uuid> parse(std::string_view text);  // either case
    std::string text() const;                                  // upper case, 8-4-4-4-12
    bool operator==(const Uuid&) const = default;

private:
    std::array<uint8_t, 16> bytes_{};
};

// Cryptographically strong random bytes (getrandom).
void randomBytes(void* out, std::size_t count);

}  // namespace velto::platform
