#pragma once
// The locale the programs' words take their dates in. The words are English, so a date, a time or an age
// set among them is English too, in the order and with the clock of the user's region where English has one.

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Locale;
U_NAMESPACE_END

namespace velto::platform {

// English with the region of `user`: de_DE gives en_DE (24-hour clock, "19 Dec"), fr gives en; an English
// locale stays as it is.
icu::Locale wordsLocale(const icu::Locale& user);

// Makes the words' locale of the environment's one the default of every date, time and age formatted
// afterwards. A program calls it first, before any formatter exists.
void useWordsLocale();

}  // namespace velto::platform
