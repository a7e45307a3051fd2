#pragma once
// The "Away from home" window's content: how phones reach Velto away from home, the way the user picks,
// the set-up or turning off, the check list of the way shown, its address, the phone's code and the
// last run's result. The away model does the work; the pane keeps what the user picked.

#include <optional>
#include <string>
#include <vector>

#include "Platform/ui/Node.h"
#include "Platform/ui/ViewState.h"
#include "VeltoKit/setup/AwayProgress.h"
#include "VeltoKit/setup/AwayStatus.h"

namespace velto::connect {

class AwayModel;

struct AwayPane {
    static constexpr std::string_view viewName = "AwayPane";
    // Said where the bundle carries no set-up tool to ask or run.
    static constexpr std::string_view noTool =
        "Velto's set-up tool isn't in this copy of Velto Connect, so away access can't be checked or set up here.";

    // The most the form shows before it scrolls, in points.
    static constexpr float formCap = 540;

    // The pane's own state, fresh with each window content.
    struct Picks {
        kit::setup::AwayKind choice = kit::setup::AwayKind::off;
        // From now on the status no longer moves the choice or the fields.
        bool picked = false;
        std::string hostname;
        std::string address;
        // The question "Use Velto on home Wi-Fi only?" shows.
        bool askOff = false;
    };

    AwayModel* model = nullptr;

    ui::Node body(ui::ViewState& state) const;

    // What the pane derives from the model and the picks.
    std::vector<kit::setup::AwayStepRow> shownRows(const Picks& picks) const;
    bool changed(const Picks& picks) const;
    std::string mainTitle(const Picks& picks) const;
    bool canAct(const Picks& picks) const;

    void act(const ui::ViewState& state) const;
    void takeStatus(const ui::ViewState& state) const;
    void pick(const ui::ViewState& state, kit::setup::AwayKind kind) const;
    // The confirmed turning off.
    void turnOff(const ui::ViewState& state) const;
    void answer(const ui::ViewState& state, const kit::setup::AwayStepRow& row) const;
    void copy(const ui::ViewState& state, const std::string& address) const;

    static std::string symbol(const std::string& rowID);
    static ui::Colour tint(const std::string& rowID);

    static Picks picks(const ui::ViewState& state);
    static void save(const ui::ViewState& state, const Picks& picks);
    static bool copied(const ui::ViewState& state);

private:
    std::vector<ui::Node> checkSections(const ui::ViewState& state, const Picks& picks) const;
    ui::Node question(const ui::ViewState& state) const;
};

}  // namespace velto::connect
