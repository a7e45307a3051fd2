/*
 * Turns the bytes of "state.json" into a ConnectState and folds the outcome into a Reading.
 * Decoding starts at the top-level object and goes down through the nested records, each of which
 * picks out its own members. How strict it is depends on the member: identifying ones are
 * required, details are optional, and the set-up steps and test results are read leniently so that
 * a bad one costs only itself.
 */
#include "VeltoConnect/connect/ConnectState.h"

#include "Platform/foundation/Json.h"
#include "VeltoConnect/connect/IsoDate.h"

namespace velto::platform::json {

connect::Proof Decode<connect::Proof>::read(const Val& v) {
    std::string_view s = v.stringView();
    if (s == "yes") return connect::Proof::yes;
    if (s == "no") return connect::Proof::no;
    return connect::Proof::unknown;
}

connect::ConnectState::Own::State Decode<connect::ConnectState::Own::State>::read(const Val& v) {
    using State = connect::ConnectState::Own::State;
    // The text "none" isn't compared: it reaches the last return together with unfamiliar texts.
    std::string_view s = v.stringView();
    if (s == "installing") return State::installing;
    if (s == "ready") return State::ready;
    if (s == "failed") return State::failed;
    return State::none;
}

}  // namespace velto::platform::json

namespace velto::connect {

using json::Obj;
using json::Val;
using std::optional;
using std::string;

ConnectState::LastError ConnectState::LastError::read(const Obj& o) {
    // The text under "at" is required, but one that isn't a date only leaves the moment empty; the
    // error's own text is still kept.
    return {isoDate(o.required<string>("at")), o.required<string>("text")};
}

ConnectState::Pairing ConnectState::Pairing::read(const Obj& o) {
    return {o.required<string>("code"), isoDate(o.required<string>("expiresAt"))};
}

ConnectState::Running ConnectState::Running::read(const Obj& o) {
    // Values are matched to fields by position. Both are strings here, so swapping them would
    // still compile and quietly exchange the two.
    return {o.required<string>("bot"), o.required<string>("name")};
}

ConnectState::Feature ConnectState::Feature::read(const Obj& o) {
    return {o.required<string>("id"), o.required<string>("name"), o.required<Proof>("proof")};
}

ConnectState::Restart ConnectState::Restart::read(const Obj& o) {
    return {o.required<string>("asked"), o.required<int64_t>("waitingFor")};
}

ConnectState::Step ConnectState::Step::read(const Obj& o) {
    return {o.required<string>("title"), o.required<string>("command"), o.optional<string>("note")};
}

// Takes any value rather than an object, so that one of another kind gives an empty set-up instead
// of an error for the whole bot.
ConnectState::Setup ConnectState::Setup::read(const Val& v) {
    Setup setup;
    if (!v.isObject()) return setup;
    Obj o = v.object();
    setup.install = o.lenient<Step>("install");
    setup.signIn = o.lenient<Step>("signIn");
    setup.adapter = o.lenient<Step>("adapter");
    return setup;
}

ConnectState::Test::Check ConnectState::Test::Check::read(const Obj& o) {
    return {o.required<string>("level"), o.required<string>("message"), o.optional<string>("hint"),
            o.optional<string>("words"), o.optional<string>("detail")};
}

ConnectState::Test ConnectState::Test::read(const Val& v) {
    Test test;
    if (!v.isObject()) return test;
    Obj o = v.object();
    // A status of another type becomes "unknown" without touching the checks: a status of 5 beside
    // one good and one malformed check gives "unknown" and the one good check.
    test.status = o.lenient<string>("status", "unknown");
    test.checks = o.lenientList<Check>("checks");
    return test;
}

ConnectState::Home ConnectState::Home::read(const Obj& o) {
    // Several neighbouring fields share a type, so this order must follow the declaration. "own"
    // is a text here, while the bot's member of the same name is a record.
    return {o.required<string>("mode"),      o.optional<string>("folder"), o.optional<string>("why"),
            o.optional<string>("asked"),     o.optional<string>("own"),    o.optional<bool>("picked")};
}

ConnectState::Own ConnectState::Own::read(const Obj& o) {
    return {o.required<State>("state"), o.optional<string>("version"), o.optional<string>("why")};
}

ConnectState::Bot ConnectState::Bot::read(const Obj& o) {
    Bot b;
    b.id = o.required<string>("id");
    b.name = o.required<string>("name");
    b.proof = o.required<Proof>("proof");
    // Absent and unknown stay apart: with no "installed" member this is empty, while a text such
    // as "maybe" gives Proof::unknown.
    b.installed = o.optional<Proof>("installed");
    b.signedIn = o.optional<Proof>("signedIn");
    b.checking = o.optional<bool>("checking");
    b.lacks = o.optional<string>("lacks");
    b.detail = o.optional<string>("detail");
    b.setup = o.optional<Setup>("setup");
    b.from = o.optional<string>("from");
    b.problem = o.optional<string>("problem");
    b.test = o.optional<Test>("test");
    b.home = o.optional<Home>("home");
    b.own = o.optional<Own>("own");
    return b;
}

ConnectState ConnectState::read(const Obj& o) {
    ConnectState s;
    s.at = isoDate(o.required<string>("at"));
    s.machine = o.required<string>("machine");
    s.hub = o.required<string>("hub");
    s.connection = o.required<string>("connection");
    s.connectedSince = o.optional<string>("connectedSince");
    // A missing text and one that isn't a date both end as no moment. `connectedSince` above skips
    // this conversion and keeps its text.
    s.lastContact = isoDate(o.optional<string>("lastContact"));
    s.lastError = o.optional<LastError>("lastError");
    s.pairing = o.optional<Pairing>("pairing");
    // The three lists are required, so an agent with nothing to report must still write an empty
    // list.
    s.running = o.required<std::vector<Running>>("running");
    s.checking = o.optional<bool>("checking");
    s.checkedAt = isoDate(o.optional<string>("checkedAt"));
    s.bots = o.required<std::vector<Bot>>("bots");
    s.features = o.required<std::vector<Feature>>("features");
    s.restart = o.optional<Restart>("restart");
    return s;
}

platform::Result<ConnectState, json::DecodeError> ConnectState::decode(std::string_view bytes) {
    return json::decode<ConnectState>(bytes);
}

Reading Reading::fromBytes(const optional<string>& bytes) {
    // Both failures give the same answer, and the decode error is dropped; a caller that needs the
    // reason has to use ConnectState::decode. A missing file must be sorted out beforehand, as
    // ConnectFileBytes::reading does, because absent bytes count as unreadable here.
    if (!bytes) return unreadable();
    auto decoded = ConnectState::decode(*bytes);
    if (!decoded) return unreadable();
    return state(std::move(decoded).value());
}

}  // namespace velto::connect
