#pragma once
// What the application's windows show: the panel (with the menu-bar label at its top, standing in for the
// menu-bar item), "Away from home" and the welcome page, and the parts the panel places (the join code, the
// providers screen, the away step and row, sign-in cards, update alerts), kept alive while they show.
// Main loop only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ui/Node.h"
#include "VeltoConnect/app/ConnectPanel.h"
#include "VeltoConnect/look/ViewClock.h"
#include "VeltoKit/updater/UpdateCheckAlert.h"

namespace velto::connect {

class ConnectModel;
class ImageBook;
class JoinCodeBlock;
class ProvidersRefresh;

class ConnectScenes {
public:
    // The windows' widths in points; their heights follow the content.
    static constexpr int panelWidth = 320;
    static constexpr int awayWidth = 480;
    static constexpr int welcomeWidth = 360;

    ConnectScenes(ConnectModel& model, ImageBook& images);
    ~ConnectScenes();
    ConnectScenes(const ConnectScenes&) = delete;
    ConnectScenes& operator=(const ConnectScenes&) = delete;

    // Ends the application (the panel's Quit).
    std::function<void()> quit;
    // Something shown changed outside the models (an alert came or went, a view's wait ended, the
    // panel's words moved on with the clock).
    std::function<void()> redraw;
    // The height of the main screen's visible frame, read each time a window is built; none without one.
    std::function<std::optional<float>()> screenHeight;
    // Whether a panel shows now (the window or the tray's); an alert shows in the one open.
    std::function<bool()> panelOpen;
    // How often the panel's words are looked at again while it shows.
    static constexpr platform::Duration tickEvery{1};

    ui::Node panel();
    ui::Node away() const;
    ui::Node welcome() const;
    // "Velto Connect" and the label.
    std::string panelTitle() const;
    // The welcome page's own title, as it stands.
    std::string welcomeTitle() const;

    // The panel window opened, or closed: while it shows, its words follow the clock each second.
    void panelShown();
    void panelClosed();
    bool ticking() const { return tick_.holds(); }
    // One of the application's windows gained the focus.
    void becameActive();

    // One alert at a time, above the panel, until a button is pressed; one asked for while another shows
    // waits for its answer.
    kit::UpdateCheckAlert::Show alerts();
    struct Alert {
        std::string title;
        std::string body;
        std::vector<std::string> buttons;
        std::optional<int> chosen;
        // Told once, when a button is pressed.
        std::vector<std::function<void()>> answered;
        void answer(int button);
    };
    const std::shared_ptr<Alert>& alert() const { return alert_; }
    // An alert waits for its answer: opens the panel window for it when no panel shows, and says true.
    bool bringAlertForward();

private:
    PanelHost host(platform::Date now);
    ui::Node alertBlock() const;
    // The window's surroundings: the views' clock and clipboard and the screen's height.
    ui::Node placed(ui::Node root) const;
    void tick();
    bool limitsDue(platform::Date now) const;
    void wordLimits(platform::Date now);

    ConnectModel& model_;
    ImageBook& images_;
    std::unique_ptr<JoinCodeBlock> join_;
    std::unique_ptr<ProvidersRefresh> refresh_;
    // What the last drawing of the panel placed.
    bool joinShown_ = false;
    bool providersShown_ = false;
    bool limitsShown_ = false;
    bool backupShown_ = false;
    std::shared_ptr<Alert> alert_;
    std::unique_ptr<ViewClock> viewClock_;
    platform::TimerHandle tick_;
    // The clock's words as the panel last showed them.
    std::optional<Panel> shownPanel_;
    std::vector<UsageRow> shownLimits_;
    std::optional<platform::Date> limitsAsOf_;
    // The usage file those limits were worded from.
    std::optional<UsageFile> limitsOf_;
    // The last backup's words as last looked at, and when.
    std::optional<std::string> backupWords_;
    std::optional<platform::Date> backupAsOf_;
    // This program's version, once read.
    std::optional<std::optional<std::string>> version_;
};

}  // namespace velto::connect
