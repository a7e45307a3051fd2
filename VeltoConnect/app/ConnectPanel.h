#pragma once
// The menu-bar panel: this computer's name and state at the top, then the first run or the main body,
// and the footer; the main body's "More" section and the last trouble.

#include <functional>
#include <optional>
#include <string>

#include "Platform/foundation/DateValue.h"
#include "Platform/ui/Environment.h"
#include "Platform/ui/Node.h"
#include "Platform/ui/ViewState.h"
#include "VeltoConnect/connect/Tone.h"
#include "VeltoConnect/panel/Trouble.h"
#include "VeltoConnect/panel/Panel.h"
#include "VeltoConnect/panel/ProvidersBlock.h"
#include "VeltoConnect/panel/UsageRows.h"
#include "VeltoKit/updater/UpdateCheckAlert.h"

namespace velto::connect {

class ConnectModel;

// The height of the main screen's visible frame (less the menu bar and the Dock), as the window host
// reads it; none without a main screen.
inline const ui::EnvKey<std::optional<float>> visibleScreenHeight{"visibleScreenHeight", std::nullopt};
// Stands in for `tallPanel()` inside a subtree, so that a test can lift the caps without the process
// environment.
inline const ui::EnvKey<std::optional<bool>> tallPanelOverride{"tallPanel", std::nullopt};

// Said under "Plan limits" when "usage.json" is there but can't be read.
inline constexpr std::string_view usageUnreadableWords =
    "Couldn't read the usage file (usage.json), so the limits and the percentage can't be shown.";

// How tall the panel's scrolling body may grow.
struct PanelCaps {
    static float main(std::optional<float> visibleHeight, bool tall);
    static float firstRun(std::optional<float> visibleHeight, bool tall);
};

struct Header {
    static constexpr std::string_view viewName = "Header";
    std::string name;
    StatusWord status;
    // The status row's help text.
    std::string heard;
    ui::Node body() const;
};

struct TroubleBlock {
    static constexpr std::string_view viewName = "TroubleBlock";
    Trouble trouble;
    ui::Node body() const;
};

// What the window that shows the panel gives it besides the model: the moment of this drawing, the
// update-check alert, quitting, and the screens of other parts that the panel places.
struct PanelHost {
    platform::Date now;
    kit::UpdateCheckAlert::Show present;
    std::function<void()> quit;
    std::function<ui::Node()> joinCode;
    std::function<ui::Node()> providersScreen;
    std::function<ui::Node()> awayStep;
    // The away-access row of "More", where away access can be set up.
    std::function<ui::Node()> awayRow;
    // The plan limits' rows, as the window keeps them worded; without it the panel words them itself.
    std::function<std::vector<UsageRow>()> limits;
    // Told when a drawing places the backup block, whose words move on with the day.
    std::function<void()> backupShown;
    std::function<ui::Node(const BotLine& line)> signInCard;
    // This application's version, for the update settings.
    std::optional<std::string> version;
    // An alert still waits for its answer: it is brought forward, and true.
    std::function<bool()> alertShown;
};

// What the provider lines may ask of the model.
ProviderActions providerActions(ConnectModel& model, const PanelHost& host);

struct MoreBlock {
    static constexpr std::string_view viewName = "MoreBlock";
    Panel panel;
    ConnectModel* model = nullptr;
    PanelHost host;
    ui::Node body() const;
};

struct MainBody {
    static constexpr std::string_view viewName = "MainBody";
    Panel panel;
    StatusWord status;
    ConnectModel* model = nullptr;
    PanelHost host;
    ui::Node body() const;
};

struct ConnectPanel {
    static constexpr std::string_view viewName = "ConnectPanel";
    ConnectModel* model = nullptr;
    PanelHost host;
    ui::Node body(ui::ViewState& state) const;
};

}  // namespace velto::connect
