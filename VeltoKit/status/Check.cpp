/*
 * Builds a check from its JSON object and turns it into what a list shows: a status label, a
 * second line, a sentence about who checks it, and its place in the order. The text methods test
 * conditions in a fixed order and the first match decides the words, so moving a test changes what
 * people read. Sorting takes a NameOrder from the caller, which lets one ICU collator serve every
 * comparison of a sort.
 */
#include "VeltoKit/status/Check.h"

#include <algorithm>
#include <unordered_set>

#include <unicode/coll.h>
#include <unicode/unistr.h>

#include "Platform/foundation/Json.h"
#include "VeltoKit/devices/Lasted.h"
#include "VeltoKit/foundation/TimeShown.h"

namespace velto::kit::status {

using platform::json::Obj;

// The name is the one field read as required; the others fall back to the value given here or to
// an empty optional. A missing source becomes "none", which takes checkedBy to its last sentence
// unless found is set.
Check Check::read(const Obj& o) {
    Check c;
    c.name = o.required<std::string>("name");
    c.kind = o.lenient<std::string>("kind", "");
    c.machine = o.lenient<std::string>("machine", "");
    c.port = o.lenient<std::int64_t>("port");
    c.state = o.lenient<HubState>("state", HubState::unknown);
    c.source = o.lenient<std::string>("source", "none");
    c.since = o.lenientTime("since");
    c.checkedAt = o.lenientTime("checkedAt");
    c.detail = o.lenient<std::string>("detail", "");
    c.link = o.lenient<std::string>("link");
    c.dependsOn = o.lenient<std::vector<std::string>>("dependsOn", {});
    c.path = o.lenient<std::string>("path");
    c.launchdLabel = o.lenient<std::string>("launchdLabel");
    c.checkCommand = o.lenient<std::string>("checkCommand");
    c.found = o.lenient<bool>("found", false);
    c.presence = o.lenient<Presence>("presence");
    c.stateLabel = o.lenient<std::string>("stateLabel");
    c.firstSeen = o.lenientTime("firstSeen");
    c.lastSeen = o.lenientTime("lastSeen");
    c.from = o.lenient<JobFrom>("from");
    c.maker = o.lenient<std::string>("maker");
    c.title = o.lenient<std::string>("title");
    c.appId = o.lenient<std::string>("appId");
    c.version = o.lenient<std::string>("version");
    c.commandLine = o.lenient<bool>("commandLine", false);
    c.installed = o.lenient<bool>("installed");
    return c;
}

// A null locale means ICU's default. If ICU can't make the collator, the pointer is left empty and
// compare uses byte order instead.
NameOrder::NameOrder(const char* locale) {
    UErrorCode status = U_ZERO_ERROR;
    collator_.reset(icu::Collator::createInstance(locale ? icu::Locale(locale) : icu::Locale::getDefault(), status));
    if (U_FAILURE(status)) collator_.reset();
}
// Defined here because the header only declares Collator, and unique_ptr needs the full type to
// delete it.
NameOrder::~NameOrder() = default;
NameOrder::NameOrder(NameOrder&&) noexcept = default;

int NameOrder::compare(std::string_view a, std::string_view b) const {
    if (!collator_) return a.compare(b);
    UErrorCode status = U_ZERO_ERROR;
    auto order = collator_->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                        icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (U_FAILURE(status)) return a.compare(b);
    return order;
}

// Off is tested before gone, so a check that is both still says "Off".
std::optional<std::string> Check::statusLabel() const {
    if (state == HubState::off) return "Off";
    if (presence == Presence::gone) return std::nullopt;
    return stateLabel;
}

const std::vector<std::string>& Check::kindOrder() {
    static const std::vector<std::string> order{"service", "job", "mcp", "port", "tool", "config"};
    return order;
}

std::string Check::kindLabel(const std::string& kind) {
    static const std::vector<std::pair<std::string, std::string>> labels{
        {"service", "Services"}, {"job", "Jobs"}, {"mcp", "Connected tools"},
        {"port", "Ports"},       {"tool", "Tools"}, {"config", "Config"}};
    for (const auto& [k, label] : labels)
        if (k == kind) return label;
    return kind;
}

std::vector<std::string> Check::kinds(const std::vector<Check>& checks) {
    std::vector<std::string> out = kindOrder();
    // Seeded with the known kinds, so only others are appended: checks of kinds job, vm and vm add
    // a single "vm" after the known ones.
    std::unordered_set<std::string> seen(out.begin(), out.end());
    for (const auto& c : checks)
        if (seen.insert(c.kind).second) out.push_back(c.kind);
    return out;
}

namespace {

std::string wordsOr(const std::optional<platform::Date>& at, platform::Date now) {
    return at ? TimeShown::words(*at, now) : "never";
}

// "/Users/ana/Library/x" shows as "~/Library/x".
std::string homeShortened(const std::string& path) {
    static constexpr std::string_view users = "/Users/";
    if (!path.starts_with(users)) return path;
    // The search starts after "/Users/", so it finds the slash that ends the user's folder name.
    // With no such slash, as in "/Users/ana", the result is just "~".
    const auto slash = path.find('/', users.size());
    return "~" + (slash == std::string::npos ? std::string() : path.substr(slash));
}

}  // namespace

// Gone wins over down, and both replace the ordinary note. Otherwise the pieces are joined by a
// middle dot: label "Studio", port 8080 and a need of "db" give "Studio · port 8080 · needs db".
// The path shows only when no piece has text.
std::string Check::rowNote(const std::optional<std::string>& machineLabel, platform::Date now) const {
    if (presence == Presence::gone) return "Last seen " + wordsOr(lastSeen, now);
    if (state == HubState::down) return (detail.empty() ? "Not answering" : detail) + ", for " + lasted(since, now);
    std::vector<std::string> pieces;
    if (machineLabel) pieces.push_back(*machineLabel);
    if (port && *port != 0 && kind != "port") pieces.push_back("port " + std::to_string(*port));
    if (!dependsOn.empty()) {
        std::string needs = "needs ";
        for (size_t i = 0; i < dependsOn.size(); ++i) needs += (i ? ", " : "") + dependsOn[i];
        pieces.push_back(needs);
    }
    std::string note;
    for (const auto& piece : pieces) {
        if (piece.empty()) continue;
        note += (note.empty() ? "" : " \u00B7 ") + piece;
    }
    if (!note.empty()) return note;
    return path ? homeShortened(*path) : "";
}

// The found flag outranks source, so a check from a computer's own list shows lastSeen even when
// its source is "live".
std::string Check::checkedBy(const std::string& machineLabel, platform::Date now) const {
    if (found) return "From " + machineLabel + "'s own list, last " + wordsOr(lastSeen, now);
    if (source == "live") return "By Velto every minute, last " + wordsOr(checkedAt, now);
    if (source == "report") return "By " + machineLabel + " itself, last " + wordsOr(checkedAt, now);
    return "Nothing checks this from here yet";
}

namespace {
int problemRank(HubState s) {
    switch (s) {
    case HubState::down: return 0;
    case HubState::resting:
    case HubState::unknown: return 1;
    case HubState::ok:
    case HubState::off: return 2;
    }
    return 2;
}
}  // namespace

// Names matter only within a rank: "Zed" that is down comes before "Api" that is ok. The
// comparison must stay strict, since std::stable_sort needs false for equal checks.
bool Check::byProblems(const Check& a, const Check& b, const NameOrder& names) {
    const int ra = problemRank(a.state), rb = problemRank(b.state);
    if (ra != rb) return ra < rb;
    return names.compare(a.name, b.name) < 0;
}

void sortByProblems(std::vector<Check>& checks, const NameOrder& names) {
    std::stable_sort(checks.begin(), checks.end(),
                     [&](const Check& a, const Check& b) { return Check::byProblems(a, b, names); });
}

}  // namespace velto::kit::status
