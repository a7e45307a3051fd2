#include "VeltoKit/foundation/Attachment.h"

namespace velto::kit {

using platform::json::Obj;
using platform::json::Ordered;

namespace {
std::optional<std::string> nonEmpty(std::optional<std::string> s) {
    if (s && s->empty()) return std::nullopt;
    return s;
}
}  // namespace

Attachment Attachment::read(const Obj& o) {
    Attachment a;
    a.id = o.required<std::string>("id");
    a.mimeType = o.required<std::string>("mimeType");
    a.width = o.lenient<int64_t>("width", 0);
    a.height = o.lenient<int64_t>("height", 0);
    if (auto v = o.find("kind"); v && v->isString()) a.kind = attachmentKindFromRaw(v->stringView());
    a.name = nonEmpty(o.lenient<std::string>("name"));
    a.size = o.lenient<int64_t>("size");
    a.thumbnail = o.lenient<bool>("thumbnail", false);
    a.note = nonEmpty(o.lenient<std::string>("note"));
    return a;
}

Ordered Attachment::toJson() const {
    Ordered out = Ordered::object();
    out["id"] = id;
    out["mimeType"] = mimeType;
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
