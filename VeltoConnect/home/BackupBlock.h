#pragma once
// The panel's "Backup" block and the go-back row of the updates block, drawn from the backup model.

#include <functional>
#include <memory>

#include <unicode/calendar.h>
#include <unicode/locid.h>

#include "Platform/foundation/DateValue.h"
#include "Platform/ui/Node.h"
#include "Platform/ui/ViewState.h"
#include "Platform/workspace/Workspace.h"
#include "VeltoConnect/home/ConnectKept.h"

namespace velto::connect {

struct BackupBlock {
    static constexpr std::string_view viewName = "BackupBlock";

    ConnectKept* kept = nullptr;
    bool blocked = false;
    std::function<void()> backUp;
    // The moment of this drawing, and where the user is.
    platform::Date now;
    std::shared_ptr<const icu::Calendar> calendar;
    icu::Locale locale = icu::Locale::getDefault();
    std::string home;
    platform::Workspace* workspace = &platform::Workspace::shared();

    ui::Node body(ui::ViewState& state) const;
};

struct GoBackRow {
    static constexpr std::string_view viewName = "GoBackRow";
    ConnectKept* kept = nullptr;
    bool blocked = false;
    std::function<void()> goBack;

    ui::Node body() const;
};

}  // namespace velto::connect
