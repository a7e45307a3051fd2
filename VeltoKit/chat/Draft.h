#pragma once
// The unsent words of one route or project, with the photos to go with them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Platform/foundation/JsonFwd.h"

namespace velto::kit {

// One photo of a draft or an outgoing message; it is its id (also its file's name in the unsent store).
struct DraftPhoto {
    static constexpr std::size_t maxPerMessage = 6;

    std::string id;
    std::string jpeg;  // the bytes; never in JSON
    std::int64_t width = 0;
    std::int64_t height = 0;

    // Without the bytes: a photo read has none until its owner fills them.
    static DraftPhoto read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;

    bool operator==(const DraftPhoto& other) const { return id == other.id; }
};

struct Draft {
    std::string text;  // as typed
    std::vector<DraftPhoto> photos;

    // No character at all and no photo (a text of blanks is not empty).
    bool isEmpty() const { return text.empty() && photos.empty(); }
    // Words left after trimming white space and line breaks, or a photo.
    bool canSend() const;
    // The text trimmed of white space and line breaks at both ends.
    std::string words() const;

    // Takes back a message's words and photos: they go before what the draft holds, the text joined by a
    // line feed unless the draft holds nothing or the same words already.
    void takeBack(const std::string& text, const std::vector<DraftPhoto>& photos);

    static Draft read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;

    bool operator==(const Draft&) const = default;
};

}  // namespace velto::kit

template <>
struct std::hash<velto::kit::DraftPhoto> {
    size_t operator()(const velto::kit::DraftPhoto& p) const noexcept { return std::hash<std::string>{}(p.id); }
};

template <>
struct std::hash<velto::kit::Draft> {
    size_t operator()(const velto::kit::Draft& d) const noexcept {
        size_t h = std::hash<std::string>{}(d.text) * 31 + d.photos.size();
        for (const auto& p : d.photos) h = h * 31 + std::hash<std::string>{}(p.id);
        return h;
    }
};
