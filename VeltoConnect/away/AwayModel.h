#pragma once
// What the away views ask of the application: the away set-up, the first run's screens on either side,
// and the "Away from home" window.

#include "VeltoConnect/look/ViewServices.h"

namespace velto::connect {

class AwaySetup;

class AwayModel {
public:
    virtual ViewServices services() const = 0;
    virtual AwaySetup& away() = 0;
    virtual const AwaySetup& away() const = 0;

    virtual void stepForward() = 0;
    virtual void stepBack() = 0;
    // Opens the away window in place of the launch's other windows, or, before the app shell has its
    // window actions, asks for the panel once it has.
    virtual void openAwayWindow() = 0;

protected:
    ~AwayModel() = default;
};

}  // namespace velto::connect
