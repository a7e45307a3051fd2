/*
 * Draws the block that tells how the phone reaches Velto away from home, from the status that the
 * model's AwaySetup holds. The first draw asks for a look, which AwaySetup may skip; each draw
 * then reads whatever status is there, and stateWord turns it into the second line. The button
 * leads to the away window through openAway.
 */
#include "VeltoConnect/away/AwayPanelRow.h"

#include "VeltoConnect/away/AwayModel.h"
#include "VeltoConnect/away/AwaySetup.h"
#include "VeltoConnect/away/AwaySetup.h"
#include "VeltoConnect/look/Block.h"
#include "VeltoConnect/look/Buttons.h"
#include "VeltoConnect/look/ConnectTheme.h"
#include "VeltoKit/setup/Away.h"

namespace velto::connect {

using kit::setup::Away;
using kit::setup::AwayCheckState;
using kit::setup::AwayKind;
using std::string;

// A known status comes first, so a later look that is under way or has failed doesn't hide it:
// AwaySetup keeps the old status in both cases. Looking comes before the problem, which stays set
// until a look succeeds.
string AwayPanelRow::stateWord() const {
    const AwaySetup& away = model->away();
    const auto& status = away.status();
    if (!status) {
        if (away.looking()) return "Checking…";
        if (away.lookProblem()) return "Unknown";
        return "Not checked";
    }
    if (status->kind == AwayKind::off) return "Phones reach it at home only";
    return string(Away::workingWord(status->working, status->checkedAt.has_value()));
}

void AwayPanelRow::openAway() const { model->openAwayWindow(); }

ui::Node AwayPanelRow::body(ui::ViewState& state) const {
    if (!state.get<bool>("shown")) {
        state.set("shown", true);
        model->away().look(false);
    }
    const auto& status = model->away().status();
    Tone tone = Tone::faint;
    if (status && status->working == AwayCheckState::yes) tone = Tone::good;
    if (status && status->working == AwayCheckState::no) tone = Tone::attention;
    // Waiting and unknown count as unsettled, so they leave the circle off and its tone faint.
    const bool on = status && (status->working == AwayCheckState::yes || status->working == AwayCheckState::no);
    const string word = stateWord();
    const bool fix = status && status->needsFix();
    // The button's action can run after this row is gone, so it holds the model's pointer and
    // builds a row of its own.
    AwayModel* m = model;

    ui::Node line =
        ui::HStack({ui::view(SymbolCircle{status ? string(status->kind.symbol()) : "globe", tone, on, 26}),
                    ui::VStack({ui::Text(status ? string(status->kind.title()) : "Away from home")
                                    .font(ui::Font::body, ui::Weight::medium)
                                    .lineLimit(1),
                                ui::Text(word).font(ui::Font::subheadline).colour(ui::Colour::secondary).lineLimit(1)})
                        .alignment(ui::Align::leading)
                        .spacing(1)
                        .accessibilityCombine()
                        .accessibility("Away from home: " + (status ? status->summary() : word)),
                    ui::Spacer(6),
                    ui::view(SmallButton{fix ? "Fix" : "Change", fix, [m] { AwayPanelRow{m}.openAway(); }})})
            .spacing(10)
            .frame(ui::Frame{.minHeight = 28});
    return Block{"Away from home", ui::Empty(), std::move(line)}.body();
}

}  // namespace velto::connect
