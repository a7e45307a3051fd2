/*
 * Keeps windows off the desktop in use by hiding each one when it is shown, moving it to the bot
 * desktop and revealing it only after the window server confirms the move. `shown` hides and
 * queues `place`, which asks `botSpace` for the target and either moves the window or sets a timer
 * to try again. Queued work holds the window and this object weakly, so neither is kept alive by
 * waiting.
 */
#include "VeltoConnect/connect/ConnectDesktop.h"

#include <cmath>
#include <vector>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/workspace/DesktopSpaces.h"

namespace velto::connect {

using platform::PropertyList;

namespace {

// A space id in the window server's answers: a whole number that isn't negative.
std::optional<std::uint64_t> spaceID(const PropertyList& value) {
    if (const auto* n = value.integer(); n && *n >= 0) return static_cast<std::uint64_t>(*n);
    // A double counts only when whole: 3.0 gives 3, 3.5 gives none, and NaN fails the first
    // comparison. The upper bound lies below 2^64, about 1.845e19, so the cast can't overflow.
    if (const auto* d = std::get_if<double>(&value.value()); d && *d >= 0 && std::trunc(*d) == *d && *d < 1.8e19)
        return static_cast<std::uint64_t>(*d);
    return std::nullopt;
}

std::optional<std::uint64_t> spaceIDUnder(const PropertyList& space, std::string_view key) {
    const PropertyList* value = space.find(key);
    return value ? spaceID(*value) : std::nullopt;
}

// The array when every element is a dictionary; none otherwise.
const PropertyList::Array* dictionaries(const PropertyList* list) {
    const PropertyList::Array* array = list ? list->array() : nullptr;
    if (!array) return nullptr;
    // One wrong element rejects the whole list; an empty list passes.
    for (const PropertyList& element : *array)
        if (!element.dictionary()) return nullptr;
    return array;
}

bool ordinaryDesktop(const PropertyList& space) {
    const PropertyList* type = space.find("type");
    return type && type->integer() && *type->integer() == 0;
}

}  // namespace

bool switchOn(const platform::Environment& env, const char* name) {
    auto it = env.find(name);
    return it != env.end() && it->second == "1";
}

bool ConnectDesktop::testDesktopIn(const platform::Environment& env) { return switchOn(env, "VELTO_BOT_DESKTOP"); }

bool ConnectDesktop::testDesktop() {
    static const bool on = testDesktopIn(platform::processEnvironment());
    return on;
}

ConnectDesktop::ConnectDesktop(platform::MainLoop& loop, platform::Clock& clock, platform::DesktopSpaces& spaces,
                               bool on)
    : loop_(loop), clock_(clock), spaces_(spaces), on_(on) {}

ConnectDesktop::~ConnectDesktop() = default;

void ConnectDesktop::shown(const std::shared_ptr<DesktopWindow>& window) {
    // A window already placed must not be hidden again, since `place` isn't queued for it here and
    // nothing would reveal it.
    if (!on_ || !window || placed(*window)) return;
    window->setAlpha(0);
    window->setIgnoresMouse(true);
    loop_.post([self = weak_.weak(), weak = std::weak_ptr<DesktopWindow>(window)] {
        if (auto w = weak.lock(); w && self) self->place(w);
    });
}

void ConnectDesktop::place(const std::shared_ptr<DesktopWindow>& window) {
    // A window neither on screen nor numbered is dropped without a retry; it takes another `shown`
    // to start over.
    if (!window->visible() && window->number() <= 0) return;
    const std::optional<std::uint64_t> target = botSpace();
    // The target is worked out afresh on each try, so a bot desktop added later, or the user
    // leaving it, is noticed at the next one.
    if (!target || *target == spaces_.activeSpace()) {
        retryLater(window);
        return;
    }
    spaces_.moveWindows({window->number()}, *target);
    // The move gives no result here, so the window's spaces are read back before it is revealed.
    const PropertyList now = spaces_.spacesForWindows(platform::DesktopSpaces::allSpaces, {window->number()});
    const PropertyList::Array* holding = now.array();
    // Anything but exactly the target alone, including an answer that isn't a list of numbers, leaves the
    // window hidden until it is shown again.
    if (!holding || holding->size() != 1 || spaceID(holding->front()) != target) return;
    // Entries are never removed, so a placed window lives at least as long as this object.
    placed_.emplace(window.get(), window);
    window->setAlpha(1);
    window->setIgnoresMouse(false);
}

void ConnectDesktop::retryLater(std::weak_ptr<DesktopWindow> window) {
    clock_.after(retryAfter, [self = weak_.weak(), window = std::move(window)] {
        if (auto w = window.lock(); w && self) self->place(w);
    }).release();
}

std::optional<std::uint64_t> ConnectDesktop::botSpace() const {
    const platform::ManagedSpaceID active = spaces_.activeSpace();
    // The pointers below lead into this answer, so it has to stay in scope for the whole search.
    const PropertyList answer = spaces_.managedDisplaySpaces();
    const PropertyList::Array* displays = dictionaries(&answer);
    if (!displays) return std::nullopt;
    static const PropertyList::Array none;
    for (const PropertyList& display : *displays) {
        const PropertyList::Array* found = dictionaries(display.find("Spaces"));
        const PropertyList::Array& spaces = found ? *found : none;
        bool showsActive = false;
        // A space without a readable id gives none, which never equals the active id.
        for (const PropertyList& space : spaces)
            showsActive = showsActive || spaceIDUnder(space, "ManagedSpaceID") == active;
        if (!showsActive) continue;
        std::vector<std::uint64_t> desktops;
        for (const PropertyList& space : spaces)
            if (auto id = spaceIDUnder(space, "ManagedSpaceID"); id && ordinaryDesktop(space)) desktops.push_back(*id);
        // The first display showing the active space decides; with fewer than two ordinary
        // desktops there, the other displays aren't tried.
        if (desktops.size() < 2) return std::nullopt;
        // Order is the window server's, with other kinds of space skipped: ids 4, 9 and 7 with
        // types 0, 4 and 0 give 7.
        return desktops[1];
    }
    return std::nullopt;
}

}  // namespace velto::connect
