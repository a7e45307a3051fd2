/*
 * Converts an attachment between JSON and its struct. Only the id and the MIME type are required;
 * the other fields fall back to a default or to none. Reading looks keys up by position in a fixed
 * table, while writing names them directly, so a new key has to be added in both places.
 */
#include "VeltoKit/foundation/Attachment.h"

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/foundation/FieldSlots.h"

namespace velto::kit {

using platform::json::Obj;
using platform::json::Ordered;

namespace {
std::optional<std::string> nonEmpty(std::optional<std::string> s) {
    if (s && s->empty()) return std::nullopt;
    return s;
}


struct AttachmentKey {
    enum : size_t {
        // The order must match the table below: kId is 0 and "id" comes first. The count stays
        // last, so nine keys at 0 to 8 give it the value 9.
        kId, kMimeType, kWidth, kHeight, kKind, kName, kSize, kThumbnail, kNote, kAttachmentKeyCount
    };
};
const detail::KeyTable& attachmentKeys() {
    static const detail::KeyTable table{"id", "mimeType", "width", "height", "kind", "name", "size", "thumbnail", "note"};
    return table;
}
}  // namespace

Attachment Attachment::read(const Obj& o) {
    const detail::FieldSlots<AttachmentKey::kAttachmentKeyCount> f(o, attachmentKeys());
    Attachment a;
    a.id = f.required<std::string>(AttachmentKey::kId, "id");
    a.mimeType = f.required<std::string>(AttachmentKey::kMimeType, "mimeType");
    a.width = f.lenient<int64_t>(AttachmentKey::kWidth).value_or(0);
    a.height = f.lenient<int64_t>(AttachmentKey::kHeight).value_or(0);
    // An unknown word leaves the kind unset, and toJson then omits it.
    if (auto kind = f.text(AttachmentKey::kKind)) a.kind = attachmentKindFromRaw(*kind);
    a.name = nonEmpty(f.lenient<std::string>(AttachmentKey::kName));
    a.size = f.lenient<int64_t>(AttachmentKey::kSize);
    a.thumbnail = f.lenient<bool>(AttachmentKey::kThumbnail).value_or(false);
    a.note = nonEmpty(f.lenient<std::string>(AttachmentKey::kNote));
    return a;
}

Ordered Attachment::toJson() const {
    Ordered out = Ordered::object();
    out["id"] = id;
    out["mimeType"] = mimeType;
    // Written even when 0, which is also what a missing width or height reads as.
    out["width"] = width;
    out["height"] = height;
    if (kind) out["kind"] = rawValue(*kind);
    platform::json::putOptional(out, "name", name);
    platform::json::putOptional(out, "size", size);
    out["thumbnail"] = thumbnail;
    platform::json::putOptional(out, "note", note);
    return out;
}

}  // namespace velto::kit
