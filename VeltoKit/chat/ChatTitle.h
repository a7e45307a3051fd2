#pragma once
// The one rule for a chat's shown title from its first message: the whole text with plan-step prompts
// rewritten, or a short title of a few words; and titles that tell alike chats apart.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "VeltoKit/foundation/Chat.h"

namespace velto::kit {

namespace ChatTitle {

inline constexpr size_t maxWords = 6;

// The trimmed text; a plan-step prompt becomes "Step: " and its step ("Plan step" without one).
std::string full(std::string_view text);
// At most six words: the first line without a polite lead-in, cut at its first sentence when that is
// long enough, without trailing filler words, with a capital I and first letter. "Untitled chat" for none.
std::string short_(std::string_view text);

}  // namespace ChatTitle

// The short title of the chat's title.
std::string shortTitle(const Chat& chat);

// Each chat's short title by id; chats whose titles are alike get their time words, then their date
// and time, then " (2)", " (3)" in list order, until they differ.
std::map<std::string, std::string> pickTitles(const std::vector<Chat>& chats, platform::Date now);

}  // namespace velto::kit
