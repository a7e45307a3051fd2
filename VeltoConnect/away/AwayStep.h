#pragma once
// The first run's away step: the user chooses how the phone reaches the hub away from home and, for
// Tailscale and a Cloudflare name, watches the set-up run. The away model does the work; the step keeps
// only what the user picked and which screen shows.

#include <optional>
#include <string>

#include "Platform/ui/Node.h"
#include "Platform/ui/ViewState.h"
#include "VeltoKit/setup/AwayProgress.h"
#include "VeltoKit/setup/AwayStatus.h"

namespace velto::connect {

class AwayModel;

struct AwayStep {
    static constexpr std::string_view viewName = "AwayStep";

    // The step's own state, fresh each time the step comes on screen.
    struct Picks {
        kit::setup::AwayKind choice = kit::setup::AwayKind::tailscale;
        // From now on the status no longer moves the choice.
        bool picked = false;
        // The progress screen shows.
        bool settingUp = false;
        std::string hostname;
    };

    AwayModel* model = nullptr;

    ui::Node body(ui::ViewState& state) const;

    // What the controls do.
    void appeared(const ui::ViewState& state) const;
    void adopt(const ui::ViewState& state) const;
    void pick(const ui::ViewState& state, kit::setup::AwayKind kind) const;
    bool canContinue(const Picks& picks) const;
    void proceed(const ui::ViewState& state) const;
    void answer(const ui::ViewState& state, const kit::setup::AwayStepRow& row) const;
    void retryHostname(const ui::ViewState& state) const;
    void retry(const ui::ViewState& state) const;
    void goBack(const ui::ViewState& state) const;
    // On the test desktop, VELTO_TEST_AWAY ("kind" or "kind:host name") picks a way 3 s after the step
    // shows and goes on as a user would.
    void testDrive(const ui::ViewState& state) const;

    static Picks picks(const ui::ViewState& state);
    static void save(const ui::ViewState& state, const Picks& picks);
    // An away square of 44 points over a title and an optional line, centred.
    static ui::Node header(const std::string& symbol, ui::Colour tint, const std::string& title,
                           std::optional<std::string> line);

private:
    ui::Node chooseScreen(const ui::ViewState& state, const Picks& picks) const;
    ui::Node progressScreen(const ui::ViewState& state, const Picks& picks) const;
    ui::Node buttonBar(const ui::ViewState& state, const Picks& picks) const;
    // The progress screen shows the host-name entry, with its own Try Again.
    bool showsHostnameEntry(const Picks& picks) const;
    // Return in it does what `submit` does: the button it goes with.
    ui::Node hostnameField(const ui::ViewState& state, const Picks& picks, ui::Action submit) const;
};

}  // namespace velto::connect
