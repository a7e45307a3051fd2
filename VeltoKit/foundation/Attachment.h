#pragma once
// One file attached to a message.

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/foundation/AttachmentKind.h"

namespace velto::kit {

struct Attachment {
    std::string id;
    std::string mimeType;
    int64_t width = 0;
    int64_t height = 0;
    std::optional<AttachmentKind> kind;
    std::optional<std::string> name;  // an empty text reads as none
    std::optional<int64_t> size;
    bool thumbnail = false;
    std::optional<std::string> note;  // an empty text reads as none

    static Attachment read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const Attachment&) const = default;
};

}  // namespace velto::kit
