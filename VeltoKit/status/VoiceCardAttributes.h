#pragma once
// The live card of a running voice session: fixed attributes and a changing content state, both
// carried as JSON, and the link the card opens.

#include <optional>
#include <string>
#include <string_view>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "Platform/net/Url.h"

namespace velto::kit {

struct VoiceCardAttributes {
    enum class Doing { connecting, listening, thinking, speaking, muted };

    struct ContentState {
        Doing doing = Doing::connecting;
        std::string line;
        std::optional<std::string> job;
        // Seconds since 1970.
        std::optional<double> jobSince;

        std::optional<platform::Date> jobStart() const;

        // "job" and "jobSince" are left out when none.
        platform::json::Ordered toJson() const;
        // Fails on a missing "doing" or "line", a "doing" of none of the five words, or a value of the wrong type.
        static ContentState read(const platform::json::Obj& o);
        bool operator==(const ContentState&) const = default;
    };

    // Seconds since 1970.
    double startedAt = 0;

    platform::Date startDate() const { return platform::Date::fromUnix(startedAt); }
    // "velto://voice".
    static const platform::Url& link();

    platform::json::Ordered toJson() const;
    static VoiceCardAttributes read(const platform::json::Obj& o);
    bool operator==(const VoiceCardAttributes&) const = default;
};

std::string_view rawValue(VoiceCardAttributes::Doing doing);
std::optional<VoiceCardAttributes::Doing> voiceDoing(std::string_view raw);

}  // namespace velto::kit
