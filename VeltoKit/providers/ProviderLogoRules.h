#pragma once
// Which picture marks a provider, what stands in for a missing one, and the provider's brand colour.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::kit {

namespace ProviderLogoRules {
// The providers the rules know; process-wide, main thread.
std::vector<std::string>& known();
// Brand colours as 0xRRGGBB (sRGB, opaque); only claude has one. Process-wide, main thread.
std::map<std::string, std::uint32_t>& brandColor();
// "provider-" and the id for a known id (exact case); none for any other.
std::optional<std::string> asset(std::string_view id);
// The first character (as a person counts it) of the trimmed name, else of the trimmed id, upper-cased
// by the full Unicode mapping ("ß" gives "SS"); "•" when both are blank.
std::string monogram(const std::optional<std::string>& name, std::string_view id);
}  // namespace ProviderLogoRules

}  // namespace velto::kit
