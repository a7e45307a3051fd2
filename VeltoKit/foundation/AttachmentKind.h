#pragma once
// The kind of an attached file.

#include <optional>
#include <string>
#include <string_view>


namespace velto::kit {

enum class AttachmentKind { image, pdf, audio, video, file };

// The exact word (letter case counts); none for any other text.
inline std::optional<AttachmentKind> attachmentKindFromRaw(std::string_view text) {
    if (text == "image") return AttachmentKind::image;
    if (text == "pdf") return AttachmentKind::pdf;
    if (text == "audio") return AttachmentKind::audio;
    if (text == "video") return AttachmentKind::video;
    if (text == "file") return AttachmentKind::file;
    return std::nullopt;
}

inline std::string rawValue(AttachmentKind kind) {
    switch (kind) {
    case AttachmentKind::image: return "image";
    case AttachmentKind::pdf: return "pdf";
    case AttachmentKind::audio: return "audio";
    case AttachmentKind::video: return "video";
    case AttachmentKind::file: return "file";
    }
    return "file";
}

}  // namespace velto::kit
