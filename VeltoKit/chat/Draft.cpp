#include "VeltoKit/chat/Draft.h"

#include <algorithm>

#include "Platform/foundation/Utf8.h"

namespace velto::kit {

bool Draft::canSend() const { return !platform::trimWhitespace(text).empty() || !photos.empty(); }

std::string Draft::words() const { return std::string(platform::trimWhitespace(text)); }

void Draft::takeBack(const std::string& given, const std::vector<DraftPhoto>& givenPhotos) {
    const std::string trimmed = words();
    if (trimmed.empty())
        text = given;
    else if (!given.empty() && given != trimmed)
        text = given + "\n" + text;

    std::vector<DraftPhoto> joined = givenPhotos;
    for (auto& own : photos) {
        bool among = std::any_of(givenPhotos.begin(), givenPhotos.end(), [&](const DraftPhoto& p) { return p.id == own.id; });
        if (!among) joined.push_back(std::move(own));
    }
    photos = std::move(joined);
}

}  // namespace velto::kit
