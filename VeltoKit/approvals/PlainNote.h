#pragma once
// A technical line as a short note: commit hashes left out, paths and branch paths cut to their last
// part, "committed" said as "Saved".

#include <optional>
#include <string>
#include <string_view>

namespace velto::kit {

// None when nothing but punctuation is left. Safe from any thread.
std::optional<std::string> plainNote(std::string_view text);

}  // namespace velto::kit
