/*
 * Draws the controls with which a user changes a provider's copy, its use or its Terminal
 * settings, and sends each click to the model. Nothing is kept here: an action holds the model
 * pointer and the row's facts as they were when it was drawn, and a change shows once the row is
 * built again. The Terminal row moves through its states this way: the fix button leads to a
 * question, and the answer leads back to the offer or on to an attempt that works or fails.
 */
#include "VeltoConnect/providers/ProviderControls.h"

#include "VeltoConnect/look/Buttons.h"
#include "VeltoConnect/look/SwitchLine.h"
#include "VeltoConnect/providers/ProviderSetup.h"
#include "VeltoConnect/providers/ProvidersModel.h"
#include "VeltoConnect/providers/SignInSessions.h"

namespace velto::connect {

using std::string;

namespace {

// Holds the plain pointer, so the model must outlive whatever keeps this function. Both callers
// test the pointer for null first.
std::function<void()> recheck(ProvidersModel* model) {
    return [model] { model->askRecheck(); };
}

}  // namespace

ui::Node ChoiceControl::body() const {
    ProvidersModel* m = model;
    const ProviderRow r = row;
    std::vector<ui::PickerOption> options{{string(name(ProviderChoice::ownCopy)), "Clean: Velto's own copy"},
                                          {string(name(ProviderChoice::computer)), "Existing: the one on this computer"}};
    return ui::Picker("Which copy of " + r.name + " to use", std::move(options), string(name(r.choice)),
                      [m, r](const string& tag) {
                          // The tags are the names of the two choices, so the tag is read back by
                          // comparing names; any tag but the computer's counts as the own copy.
                          const auto chosen = tag == name(ProviderChoice::computer) ? ProviderChoice::computer
                                                                                    : ProviderChoice::ownCopy;
                          // Choosing what the row already shows writes nothing and asks for no
                          // recheck.
                          if (chosen == r.choice || !m) return;
                          m->providers().pick(chosen, r.id, recheck(m));
                      })
        .pickerStyle(ui::PickerStyle::radioGroup)
        .controlSize(ui::ControlSize::small)
        .labelsHidden()
        .font(ui::Font::subheadline)
        .disabled(isWorking(r.stage));
}

// A row whose used is unset shows the switch as off.
ui::Node UseRow::body() const {
    ProvidersModel* m = model;
    const string id = row.id;
    const string label = "Use my " + row.name;
    return ui::HStack({ui::Text(label).font(ui::Font::callout), ui::Spacer(4),
                       SwitchLine::smallSwitch(label, row.used.value_or(false),
                                               [m, id](bool on) {
                                                   if (!m) return;
                                                   // Turning it on also picks the computer's copy:
                                                   // ProviderRow::make shows a row without an own copy
                                                   // as not used while the other choice stands,
                                                   // whatever the switch says. Turning it off leaves
                                                   // the choice alone.
                                                   if (on) m->providers().pick(ProviderChoice::computer, id, recheck(m));
                                                   m->setShared(id, on);
                                               })})
        .spacing(8)
        .alignment(ui::Align::center)
        .disabled(isWorking(row.stage));
}

ui::Node TerminalRow::body(ui::ViewState&) const {
    ProvidersModel* m = model;
    const string bot = id;
    std::vector<ui::Node> items;
    auto text = [](string words, ui::Colour colour) { return ui::Text(std::move(words)).font(ui::Font::callout).colour(colour); };
    switch (state) {
        case TerminalState::works:
            items.push_back(ui::Symbol("checkmark.circle.fill").font(ui::Font::callout).colour(ui::Colour::green).accessibilityHidden());
            items.push_back(text("Works in Terminal", ui::Colour::secondary));
            break;
        case TerminalState::needsFix:
            items.push_back(text("Make it work in Terminal", ui::Colour::primary));
            items.push_back(ui::Spacer(4));
            items.push_back(ui::view(SmallButton{string(fixTitle), false, [m, bot] { m->providers().askTerminalFix(bot); },
                                                 "Make " + name + " work in Terminal"}));
            break;
        case TerminalState::asking:
            items.push_back(text("Add a line to your Terminal settings?", ui::Colour::primary).lineLimit(1));
            items.push_back(ui::Spacer(4));
            items.push_back(ui::view(SmallButton{"Cancel", false, [m, bot] { m->providers().skipTerminalFix(bot); }}));
            items.push_back(ui::view(SmallButton{"Add it", true, [m, bot] {
                                                     m->providers().addTerminalLineSoon(bot);
                                                 }}));
            break;
        case TerminalState::failed:
            items.push_back(text("Couldn't change your Terminal settings.", ui::Colour::red));
            items.push_back(ui::Spacer(4));
            // Goes back to the question, so another line is written only after a new "Add it".
            items.push_back(ui::view(SmallButton{"Try again", false, [m, bot] { m->providers().askTerminalFix(bot); }}));
            break;
    }
    return ui::HStack(std::move(items)).spacing(8).alignment(ui::Align::center);
}

}  // namespace velto::connect
