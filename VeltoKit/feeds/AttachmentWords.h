#pragma once
// What a list shows of an attached file: its kind found from the MIME type, a title, size words, and a
// safe name to save it under. Names and types come from outside and are only worded here: nothing opens,
// joins or resolves a path. Pure; any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "VeltoKit/foundation/Attachment.h"
#include "VeltoKit/foundation/AttachmentKind.h"

namespace velto::kit {

inline constexpr std::array<AttachmentKind, 5> allAttachmentKinds{AttachmentKind::image, AttachmentKind::pdf,
                                                                  AttachmentKind::audio, AttachmentKind::video,
                                                                  AttachmentKind::file};

// "Picture", "PDF", "Sound", "Video", "File".
std::string_view titleWord(AttachmentKind kind);

// The type lower-cased, its parameters dropped, blanks trimmed (line breaks stay).
std::string normalizedMimeType(std::string_view mimeType);
// image/*, application/pdf, audio/*, video/*, else file. Never fails.
AttachmentKind attachmentKind(std::string_view mimeType);

// The hub's kind, else the kind of the MIME type.
AttachmentKind fileKind(const Attachment& a);
// Not left behind with a note.
bool isKept(const Attachment& a);
bool isPicture(const Attachment& a);
bool wantsPreview(const Attachment& a);
// The name when it has one (spaces count), else the kind's word.
std::string title(const Attachment& a);
// The size in the file browser's words; none for no size, zero or below.
std::optional<std::string> sizeWords(const Attachment& a);
// The title, then ", " and the size words when there are some.
std::string detailLine(const Attachment& a);
// The name to save it under: the safe name, else the kind's word (with the position from 2 on), with
// the type's ending added when it has none. Never empty; at most 255 bytes.
std::string fileName(const Attachment& a, std::int64_t position);

namespace BotFileNames {

inline constexpr std::size_t maxCharacters = 80;
inline constexpr std::size_t maxBytes = 255;

// One path component: the last piece between slashes and backslashes, without control and format
// characters, colons, outer blanks and leading dots; a long name keeps its ending and loses stem
// characters. Invalid UTF-8 reads as U+FFFD. May be empty; at most 255 bytes.
std::string safe(std::string_view name);
// The ending of a known MIME type, without the dot.
std::optional<std::string> ending(std::string_view mimeType);

}  // namespace BotFileNames

}  // namespace velto::kit
