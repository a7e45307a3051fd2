#pragma once
// The window server's desktops (spaces): the one the user is on, each display's desktops, moving windows
// to a desktop and reading where a window is. Answers come in the window server's own shapes, property
// lists, so that a caller checks their kinds as it must there.
//
// This machine has no such desktops. Its stand-in answers one display with two ordinary desktops, the
// user on the first; a move changes nothing on screen but is remembered, so the window counts as landed.
// Main loop only.

#include <cstdint>
#include <map>
#include <vector>

#include "Platform/foundation/PropertyList.h"

namespace velto::platform {

using ManagedSpaceID = std::uint64_t;

// A window as the desktops see it: placement hides it, moves it and shows it again.
class DesktopWindow {
public:
    virtual ~DesktopWindow() = default;
    virtual bool visible() const = 0;
    // The window server's number for it; 0 or less while it has none.
    virtual std::int64_t number() const = 0;
    // 0 is fully transparent.
    virtual void setAlpha(double alpha) = 0;
    virtual void setIgnoresMouse(bool ignores) = 0;
};

class DesktopSpaces {
public:
    // Every kind of space, for `spacesForWindows`.
    static constexpr int allSpaces = 7;

    virtual ~DesktopSpaces() = default;

    // The desktop the user is on.
    virtual ManagedSpaceID activeSpace() = 0;
    // An array with one dictionary per display; its "Spaces" is an array of dictionaries, each with the
    // space's "ManagedSpaceID" and "type" (0 for an ordinary desktop).
    virtual PropertyList managedDisplaySpaces() = 0;
    virtual void moveWindows(const std::vector<std::int64_t>& windows, ManagedSpaceID space) = 0;
    // An array of the ids of the spaces, of the kinds in `mask`, that hold any of the windows.
    virtual PropertyList spacesForWindows(int mask, const std::vector<std::int64_t>& windows) = 0;
};

class LocalDesktopSpaces final : public DesktopSpaces {
public:
    static constexpr ManagedSpaceID firstDesktop = 1;
    static constexpr ManagedSpaceID secondDesktop = 2;

    ManagedSpaceID activeSpace() override { return firstDesktop; }
    PropertyList managedDisplaySpaces() override;
    void moveWindows(const std::vector<std::int64_t>& windows, ManagedSpaceID space) override;
    PropertyList spacesForWindows(int mask, const std::vector<std::int64_t>& windows) override;

private:
    // Where windows were moved; any other window is on the first desktop.
    std::map<std::int64_t, ManagedSpaceID> moved_;
};

}  // namespace velto::platform
