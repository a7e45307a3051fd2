/*
 * Carries a voice session's card to and from JSON: the fixed start time on one side, the changing
 * content state on the other. Both directions of the state's "doing" word go through one table, so
 * what toJson writes, read accepts.
 */
#include "VeltoKit/status/VoiceCardAttributes.h"

#include <array>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"

namespace velto::kit {

namespace json = platform::json;
using Doing = VoiceCardAttributes::Doing;

namespace {

// A new Doing value needs a row here and a larger array size; without the row it would be written
// as "connecting" and its own word refused on reading.
constexpr std::array<std::pair<Doing, std::string_view>, 5> doingWords{{
    {Doing::connecting, "connecting"},
    {Doing::listening, "listening"},
    {Doing::thinking, "thinking"},
    {Doing::speaking, "speaking"},
    {Doing::muted, "muted"},
}};

}  // namespace

std::string_view rawValue(Doing doing) {
    for (const auto& [d, word] : doingWords)
        if (d == doing) return word;
    // Reached only by a value without a row in the table.
    return "connecting";
}

std::optional<Doing> voiceDoing(std::string_view raw) {
    for (const auto& [d, word] : doingWords)
        if (word == raw) return d;
    return std::nullopt;
}

std::optional<platform::Date> VoiceCardAttributes::ContentState::jobStart() const {
    // No time stays none rather than becoming 1970; 86400 gives the start of 2 January 1970 UTC.
    if (!jobSince) return std::nullopt;
    return platform::Date::fromUnix(*jobSince);
}

json::Ordered VoiceCardAttributes::ContentState::toJson() const {
    json::Ordered out = json::Ordered::object();
    out["doing"] = rawValue(doing);
    out["line"] = line;
    json::putOptional(out, "job", job);
    json::putOptional(out, "jobSince", jobSince);
    return out;
}

VoiceCardAttributes::ContentState VoiceCardAttributes::ContentState::read(const json::Obj& o) {
    ContentState s;
    s.doing = o.required<Doing>("doing", [](const json::Val& v) {
        auto doing = voiceDoing(v.stringView());
        // fail() has to leave by throwing, since the next line dereferences the optional.
        if (!doing) v.fail(json::DecodeError::Kind::corrupted, "Not a voice state: " + std::string(v.stringView()));
        return *doing;
    });
    s.line = o.required<std::string>("line");
    s.job = o.optional<std::string>("job");
    s.jobSince = o.optional<double>("jobSince");
    return s;
}

const platform::Url& VoiceCardAttributes::link() {
    // Parsed once and kept for the whole run, so the returned reference stays valid.
    static const platform::Url url = *platform::Url::parse("velto://voice");
    return url;
}

json::Ordered VoiceCardAttributes::toJson() const {
    json::Ordered out = json::Ordered::object();
    out["startedAt"] = startedAt;
    return out;
}

VoiceCardAttributes VoiceCardAttributes::read(const json::Obj& o) {
    return VoiceCardAttributes{o.required<double>("startedAt")};
}

}  // namespace velto::kit
