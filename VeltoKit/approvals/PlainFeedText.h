#pragma once
// A feed entry in the program's plain voice: its heading, the sentences that explain it and the text
// behind its "details" disclosure. Pure functions, safe from any thread.

#include <optional>
#include <string>
#include <string_view>

#include "VeltoKit/feeds/FeedEntry.h"

namespace velto::kit {

std::string plainTitle(const FeedEntry& entry);
// Only failures and problems have one.
std::optional<std::string> plainExplanation(const FeedEntry& entry);
std::optional<std::string> technicalDetail(const FeedEntry& entry);

// The rules the three above are made of.

// Who or what the entry is about: `why` up to its first known marker, else all of it.
std::string subject(const FeedEntry& entry);
// For a failure whose detail says a plan's limit was reached: what the detail says after that.
std::optional<std::string> limitNote(const FeedEntry& entry);
// No detail, a blank one, or a bare word such as "error".
bool detailSaysNothing(const FeedEntry& entry);
// The trimmed detail when it says something in one line of at most 90 characters.
std::optional<std::string> shortDetail(const FeedEntry& entry);
// The text with a full stop unless it is empty or already ends a sentence.
std::string endSentence(std::string_view text);

}  // namespace velto::kit
