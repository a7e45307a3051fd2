/*
 * Works out the colour and icon a project is shown with, keeps the list of saved profiles, and
 * carries profile reads and saves to the hub. A look starts as a default hashed from the project
 * id; the profile then replaces colour and icon separately, so one unusable value does not spoil
 * the other. The palette and icon tables serve both steps, checking saved values and supplying
 * defaults, so editing them can change how existing projects look. A save sends only the fields
 * its change carries and reads the reply as a profile.
 */
#include "VeltoKit/projects/ProjectProfile.h"

#include <algorithm>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Platform/foundation/Hex.h"
#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/TextOrder.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/hub/HubActionAs.h"

namespace velto::kit {

using platform::json::Obj;
using platform::json::Ordered;

// Positions matter as well as names: default looks index this list without gray, so adding,
// removing or reordering entries recolours projects that have no usable saved colour. Each hex
// must stay "#" and six hex digits, because `defaultLook` dereferences the resolved colour without
// a test.
const std::array<ProjectColor::Named, 12> ProjectColor::palette{{
    {"red", "#E5484D"},   {"orange", "#F2732E"}, {"amber", "#E8A317"}, {"green", "#30A46C"},
    {"teal", "#12A594"},  {"cyan", "#05A2C2"},   {"blue", "#3E7BFA"},  {"indigo", "#5B5BD6"},
    {"violet", "#8E4EC6"}, {"pink", "#D6409F"},  {"brown", "#A07553"}, {"gray", "#8B8D98"},
}};

const std::array<std::string_view, 40> ProjectIcons::all{
    "folder", "shippingbox", "cube", "hammer", "wrench.and.screwdriver", "gearshape", "terminal", "cpu",
    "desktopcomputer", "laptopcomputer", "iphone", "server.rack", "cloud", "lock", "key", "bolt", "lightbulb",
    "sparkles", "brain", "doc.text", "book", "calendar", "envelope", "bubble.left.and.bubble.right", "bell",
    "chart.bar", "dollarsign.circle", "creditcard", "cart", "house", "tv", "gamecontroller", "sportscourt", "trophy",
    "music.note", "camera", "paintbrush", "printer", "map", "star"};

// The icons a project can get without choosing one, each also present in `all`. Length and order
// decide which project gets which icon.
const std::array<std::string_view, 26> ProjectIcons::defaults{
    "folder", "shippingbox", "cube", "hammer", "wrench.and.screwdriver", "gearshape", "terminal", "cpu",
    "desktopcomputer", "server.rack", "cloud", "lock", "key", "bolt", "lightbulb", "sparkles", "brain", "doc.text",
    "book", "calendar", "envelope", "bubble.left.and.bubble.right", "bell", "chart.bar", "map", "star"};

bool ProjectIcons::has(std::string_view name) { return std::find(all.begin(), all.end(), name) != all.end(); }

const std::vector<std::string>& ProjectColor::defaults() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& c : palette)
            if (c.name != "gray") out.emplace_back(c.name);
        return out;
    }();
    return names;
}

// A palette name is first swapped for its hex, then both forms take the same parsing path. Missing
// text becomes empty and fails the length test. For example " Blue " becomes "#3E7BFA", whose
// first pair is 3 * 16 + 14 = 62, so red is 62 / 255, about 0.243.
std::optional<ProjectColor> ProjectColor::resolve(const std::optional<std::string>& text) {
    std::string t(platform::trimWhitespace(text.value_or("")));
    const std::string lowered = platform::lowercased(t);
    for (const auto& c : palette)
        if (lowered == c.name) {
            t = std::string(c.hex);
            break;
        }
    if (t.size() != 7 || t[0] != '#') return std::nullopt;
    int bytes[3];
    for (int i = 0; i < 3; ++i) {
        int hi = platform::hexValue(t[1 + 2 * i]), lo = platform::hexValue(t[2 + 2 * i]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes[i] = hi * 16 + lo;
    }
    // Upper case makes colours compare equal however their hex digits were typed.
    std::transform(t.begin(), t.end(), t.begin(), platform::asciiUpper);
    return ProjectColor{t, bytes[0] / 255.0, bytes[1] / 255.0, bytes[2] / 255.0};
}

// FNV-1a over the id's bytes, in 32-bit unsigned arithmetic that wraps. A fixed hash is needed
// here, since `std::hash` may differ between builds and would change the looks.
ProjectLook ProjectLook::defaultLook(const std::string& project) {
    std::uint32_t hash = 2166136261u;
    for (unsigned char byte : project) {
        hash ^= byte;
        hash *= 16777619u;
    }
    const auto& colors = ProjectColor::defaults();
    const std::size_t n = colors.size();
    ProjectLook look;
    // The remainder picks the colour and the quotient the icon, so projects sharing a colour can
    // still differ in icon. With 11 colours, a hash of 25 gives colour 3, green, and icon 2,
    // "cube".
    look.color = *ProjectColor::resolve(colors[hash % n]);
    look.icon = std::string(ProjectIcons::defaults[(hash / n) % ProjectIcons::defaults.size()]);
    return look;
}

ProjectLook ProjectLook::of(const std::string& project, const ProjectProfile* profile) {
    ProjectLook look = defaultLook(project);
    if (!profile) return look;
    if (auto color = ProjectColor::resolve(profile->color)) look.color = *color;
    if (profile->icon && ProjectIcons::has(*profile->icon)) look.icon = *profile->icon;
    return look;
}

ProjectLook ProjectProfile::look() const { return ProjectLook::of(project, this); }

ProjectProfile ProjectProfile::read(const Obj& o) {
    ProjectProfile p;
    p.project = o.required<std::string>("project");
    p.color = o.lenient<std::string>("color");
    p.icon = o.lenient<std::string>("icon");
    p.description = o.lenient<std::string>("description");
    p.instructions = o.lenient<std::string>("instructions");
    p.updatedAt = o.lenientTime("updatedAt");
    p.updatedBy = o.lenient<std::string>("updatedBy", "");
    return p;
}

// Returns the first match or null. The pointer goes into the vector, so a later `put` that adds a
// profile can leave it dangling.
const ProjectProfile* ProjectProfiles::operator[](const std::string& project) const {
    for (const auto& p : profiles)
        if (p.project == project) return &p;
    return nullptr;
}

ProjectLook ProjectProfiles::look(const std::string& project) const { return ProjectLook::of(project, (*this)[project]); }

// Replacing needs no new sort because the project id, the sort key, is unchanged.
void ProjectProfiles::put(ProjectProfile profile) {
    for (auto& p : profiles)
        if (p.project == profile.project) {
            p = std::move(profile);
            return;
        }
    profiles.push_back(std::move(profile));
    std::stable_sort(profiles.begin(), profiles.end(),
                     [](const ProjectProfile& a, const ProjectProfile& b) { return platform::compareText(a.project, b.project) < 0; });
}

ProjectProfiles ProjectProfiles::read(const Obj& o) { return ProjectProfiles(o.lenientList<ProjectProfile>("profiles")); }

namespace {

// One body for two JSON types: `Ordered` keeps the order of the calls below, while plain
// `nlohmann::json` sorts its keys, which `sortedText` relies on.
template <class J>
void writeProfileChange(const ProjectProfileChange& c, J& out) {
    auto field = [&out](const char* key, const ProjectProfileChange::Field& f) {
        if (!f) return;
        // The outer optional says whether the key is written at all, the inner one whether it
        // carries text or null.
        if (*f) out[key] = **f;
        else out[key] = nullptr;
    };
    field("color", c.color);
    field("icon", c.icon);
    field("description", c.description);
    field("instructions", c.instructions);
}

}  // namespace

void ProjectProfileChange::write(Ordered& out) const { writeProfileChange(*this, out); }

std::string ProjectProfileChange::sortedText() const {
    nlohmann::json out = nlohmann::json::object();
    writeProfileChange(*this, out);
    return platform::json::text(out);
}

PlanCall<ProjectProfiles> projectProfiles(HubAPI& api) {
    co_return co_await api.actionAs<ProjectProfiles>("project.profile.list", Ordered::object());
}

// The by-value arguments live in the coroutine's frame, but `api` is only a reference and must
// outlive the call.
PlanCall<ProjectProfile> saveProjectProfile(HubAPI& api, std::string project, ProjectProfileChange change,
                                            std::string clientId) {
    Ordered input = Ordered::object();
    change.write(input);
    input["project"] = std::move(project);
    input["clientId"] = std::move(clientId);
    co_return co_await api.actionAs<ProjectProfile>("project.profile.save", std::move(input));
}

}  // namespace velto::kit
