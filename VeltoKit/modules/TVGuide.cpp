/*
 * Turns the hub's guide and play answers into records and back into JSON, and works out what a
 * channel shows at a given moment. Reading starts at TVGuideView or TVPlay and goes down through
 * nested read calls to channels, shows and frames; toJson follows the same path with the same
 * keys, so a field added to one side needs its partner on the other. The questions about time use
 * only the record and the moment passed in, never the clock, so a view can be asked again as time
 * passes without a new answer from the hub.
 */
#include "VeltoKit/modules/TVGuide.h"

#include <cmath>
#include <utility>

#include "Platform/foundation/Base64.h"
#include "Platform/foundation/Date.h"
#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"

namespace velto::kit {

using platform::Date;
using platform::json::Obj;
using platform::json::Ordered;
using platform::json::putOptional;
using std::int64_t;
using std::string;

namespace {
// The single place where times become text: show times, a play's moment and the guide's updatedAt
// all pass through here, so a change of format reaches all of them.
std::string tvTime(Date d) { return platform::iso8601::writeMillis(d); }
}  // namespace

double TVShow::progress(Date t) const {
    double length = (stop - start).count();
    if (!(length > 0)) return 0;
    double ratio = (t - start).count() / length;
    if (!(ratio > 0)) return 0;
    return ratio >= 1 ? 1 : ratio;
}

TVShow TVShow::read(const Obj& o) {
    // The values are matched to the fields by position, so this list must keep the order in which
    // the struct declares them; swapping start and stop would still compile.
    return TVShow{o.required<string>("title"), o.required<Date>("start"), o.required<Date>("stop"),
                  o.optional<string>("description"), o.optional<string>("episode")};
}

Ordered TVShow::toJson() const {
    Ordered out = Ordered::object();
    out["title"] = title;
    out["start"] = tvTime(start);
    out["stop"] = tvTime(stop);
    putOptional(out, "description", description);
    putOptional(out, "episode", episode);
    return out;
}

// A show's stop is outside it and its start inside: with now ending at 9:00 and next starting
// then, 9:00 gives next. The start of now is not checked, so a moment before it still gives now. A
// gap between the two, or a time past both, gives none.
std::optional<TVShow> TVChannel::showing(Date t) const {
    if (now && now->stop > t) return now;
    if (next && !(next->start > t) && next->stop > t) return next;
    return std::nullopt;
}

// While now runs the answer is next, which may itself be none. In a gap it is the show still to
// come. Once next has started the answer is none, because later is not consulted; this start test
// is the exact opposite of the one in showing.
std::optional<TVShow> TVChannel::after(Date t) const {
    if (now && now->stop > t) return next;
    if (next && next->start > t) return next;
    return std::nullopt;
}

TVChannel TVChannel::read(const Obj& o) {
    TVChannel c;
    c.id = o.required<string>("id");
    c.name = o.required<string>("name");
    c.number = o.optional<string>("number");
    c.group = o.required<string>("group");
    c.logo = o.required<bool>("logo");
    c.live = o.required<bool>("live");
    c.now = o.optional<TVShow>("now");
    c.next = o.optional<TVShow>("next");
    c.later = o.optional<std::vector<TVShow>>("later");
    return c;
}

Ordered TVChannel::toJson() const {
    Ordered out = Ordered::object();
    out["id"] = id;
    out["name"] = name;
    putOptional(out, "number", number);
    out["group"] = group;
    out["logo"] = logo;
    out["live"] = live;
    if (now) out["now"] = now->toJson();
    if (next) out["next"] = next->toJson();
    // An empty list is still written as an empty array, so it stays distinct from a channel with
    // no later at all.
    if (later) {
        Ordered list = Ordered::array();
        for (const auto& s : *later) list.push_back(s.toJson());
        out["later"] = std::move(list);
    }
    return out;
}

std::string_view rawValue(TVPlayState s) {
    // There is no default label, so compilers can warn when a new state is left out. Failed shares
    // the return below the switch, which also covers a value outside the enum.
    switch (s) {
        case TVPlayState::working: return "working";
        case TVPlayState::done: return "done";
        case TVPlayState::failed: break;
    }
    return "failed";
}

// The counterpart of rawValue: a new state must be added to both. Text such as "queued" becomes
// failed, and since the text isn't kept, toJson then writes "failed".
TVPlayState readTVPlayState(const platform::json::Val& v) {
    std::string_view raw = v.stringView();
    if (raw == "working") return TVPlayState::working;
    if (raw == "done") return TVPlayState::done;
    return TVPlayState::failed;
}

// Decodes anew on each call and leaves data as it is, so a caller that draws often should keep the
// result.
std::optional<string> TVPlay::Frame::bytes() const { return platform::base64Decode(data); }

TVPlay::Frame TVPlay::Frame::read(const Obj& o) { return Frame{o.required<string>("data"), o.required<string>("mimeType")}; }

Ordered TVPlay::Frame::toJson() const {
    Ordered out = Ordered::object();
    out["data"] = data;
    out["mimeType"] = mimeType;
    return out;
}

TVPlay TVPlay::read(const Obj& o) {
    TVPlay p;
    p.channel = o.required<string>("channel");
    p.name = o.required<string>("name");
    // The enum has no read of its own, so the function that turns its text into a state is passed
    // along.
    p.state = o.required<TVPlayState>("state", readTVPlayState);
    p.detail = o.required<string>("detail");
    p.at = o.required<Date>("at");
    p.frame = o.optional<Frame>("frame");
    return p;
}

Ordered TVPlay::toJson() const {
    Ordered out = Ordered::object();
    out["channel"] = channel;
    out["name"] = name;
    out["state"] = string(rawValue(state));
    out["detail"] = detail;
    out["at"] = tvTime(at);
    if (frame) out["frame"] = frame->toJson();
    return out;
}

// The fallback counts read the member channels, not the parameter, which has been moved from by
// then. This holds only while channels is declared before matched and total, since members are set
// in declaration order. None for three channels gives 3, while a given 0 stays 0.
TVGuideView::TVGuideView(std::vector<TVChannel> channels_, std::optional<int64_t> matched_,
                         std::optional<int64_t> total_, std::vector<string> groups_, std::optional<Date> updatedAt_,
                         bool stale_, std::optional<string> problem_, bool canPlay_, std::optional<TVPlay> playing_)
    : channels(std::move(channels_)),
      matched(matched_.value_or(static_cast<int64_t>(channels.size()))),
      total(total_.value_or(static_cast<int64_t>(channels.size()))),
      groups(std::move(groups_)),
      updatedAt(updatedAt_),
      stale(stale_),
      problem(std::move(problem_)),
      canPlay(canPlay_),
      playing(std::move(playing_)) {}

TVGuideView TVGuideView::read(const Obj& o) {
    TVGuideView v;
    v.channels = o.required<std::vector<TVChannel>>("channels");
    // Both counts are required here; falling back to the number of channels belongs to the
    // constructor alone.
    v.matched = o.required<int64_t>("matched");
    v.total = o.required<int64_t>("total");
    v.groups = o.required<std::vector<string>>("groups");
    v.updatedAt = o.optional<Date>("updatedAt");
    v.stale = o.required<bool>("stale");
    v.problem = o.optional<string>("problem");
    v.canPlay = o.required<bool>("canPlay");
    v.playing = o.optional<TVPlay>("playing");
    return v;
}

Ordered TVGuideView::toJson() const {
    Ordered out = Ordered::object();
    Ordered list = Ordered::array();
    for (const auto& c : channels) list.push_back(c.toJson());
    out["channels"] = std::move(list);
    out["matched"] = matched;
    out["total"] = total;
    out["groups"] = groups;
    if (updatedAt) out["updatedAt"] = tvTime(*updatedAt);
    out["stale"] = stale;
    putOptional(out, "problem", problem);
    out["canPlay"] = canPlay;
    if (playing) out["playing"] = playing->toJson();
    return out;
}

}  // namespace velto::kit
