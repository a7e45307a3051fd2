/*
 * Decides when a draft may be sent, merges a returned message back into it, and turns drafts and
 * their photos into JSON and back.
 */
#include "VeltoKit/chat/Draft.h"

#include <algorithm>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Utf8.h"

namespace velto::kit {

bool Draft::canSend() const { return !platform::trimWhitespace(text).empty() || !photos.empty(); }

std::string Draft::words() const { return std::string(platform::trimWhitespace(text)); }

void Draft::takeBack(const std::string& given, const std::vector<DraftPhoto>& givenPhotos) {
    // The comparison is trimmed but the join is not: a draft " b" given "a" becomes "a\n b", and
    // given "b" it stays " b". A draft of blanks alone is replaced.
    const std::string trimmed = words();
    if (trimmed.empty())
        text = given;
    else if (!given.empty() && given != trimmed)
        text = given + "\n" + text;

    std::vector<DraftPhoto> joined = givenPhotos;
    // Photos match by id alone. Given [a, b] and own [b, c] make [a, b, c], and the given copy of
    // b, bytes included, is the one kept.
    for (auto& own : photos) {
        bool among = std::any_of(givenPhotos.begin(), givenPhotos.end(), [&](const DraftPhoto& p) { return p.id == own.id; });
        if (!among) joined.push_back(std::move(own));
    }
    photos = std::move(joined);
}

}  // namespace velto::kit

namespace velto::kit {

using platform::json::Obj;
using platform::json::Ordered;

DraftPhoto DraftPhoto::read(const Obj& o) {
    return DraftPhoto{o.required<std::string>("id"), {}, o.required<std::int64_t>("width"),
                      o.required<std::int64_t>("height")};
}

Ordered DraftPhoto::toJson() const {
    Ordered out = Ordered::object();
    out["id"] = id;
    out["width"] = width;
    out["height"] = height;
    return out;
}

Draft Draft::read(const Obj& o) {
    return Draft{o.required<std::string>("text"), o.required<std::vector<DraftPhoto>>("photos")};
}

Ordered Draft::toJson() const {
    Ordered out = Ordered::object();
    out["text"] = text;
    Ordered list = Ordered::array();
    for (const auto& p : photos) list.push_back(p.toJson());
    out["photos"] = std::move(list);
    return out;
}

}  // namespace velto::kit
