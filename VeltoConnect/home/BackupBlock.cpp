/*
 * Draws the backup block and the go-back row from the facts, progress and result that ConnectKept
 * holds. Neither view changes those facts itself: the buttons call the callbacks they were given,
 * or open and close the go-back question on the model. Both views end with outcomeLine, which
 * keeps each run's outcome under its own controls.
 */
#include "VeltoConnect/home/BackupBlock.h"

#include "VeltoConnect/look/Block.h"
#include "VeltoConnect/look/Buttons.h"
#include "VeltoConnect/look/ConnectTheme.h"

namespace velto::connect {

using Doing = ConnectKept::Doing;
using std::string;

namespace {

ui::Node titled(const string& title, const string& subtitle) {
    return ui::VStack({ui::Text(title), ui::Text(subtitle).font(ui::Font::subheadline).colour(ui::Colour::secondary)})
        .spacing(0)
        .alignment(ui::Align::leading);
}

// The model holds one result for both kinds of run, so `what` filters it: a finished go-back draws
// nothing in the backup block. A run in progress hides the outcome as well.
ui::Node outcomeLine(const ConnectKept& kept, Doing what) {
    const auto& r = kept.result();
    if (!r || r->what != what || kept.doing()) return ui::Empty();
    return ui::Text(r->text).font(ui::Font::subheadline).colour(r->ok ? Ink::quiet : Ink::attention);
}

// The label goes to accessibility only; any visible words have to be drawn beside the spinner.
ui::Node spinner(const string& label) {
    return ui::Progress().controlSize(ui::ControlSize::small).accessibility(label);
}

}  // namespace

ui::Node BackupBlock::body(ui::ViewState& state) const {
    const KeptFacts& facts = kept->facts();
    const bool backingUp = kept->doing() == Doing::backingUp;
    // A running backup comes first, so its progress replaces the last backup's date. Until the
    // tool has sent words of its own, the fixed text stands in.
    string subtitle;
    if (backingUp)
        subtitle = kept->progress().value_or("Backing up…");
    else if (!facts.backupAt)
        subtitle = "No backup made yet";
    else
        subtitle = "Last backup " + ConnectKept::dayAndTime(*facts.backupAt, now, *calendar, locale);
    // Only a backup swaps the button for the spinner. During a go-back the button stays in place,
    // disabled, because the model takes one long run at a time.
    ui::Node trailing = backingUp ? spinner("Backing up")
                                  : ui::view(SmallButton{"Back up now", false, backUp})
                                        .disabled(blocked || kept->doing().has_value());
    ui::Node status = ui::HStack({ui::view(SymbolCircle{"externaldrive", facts.backupAt ? Tone::good : Tone::faint,
                                                        facts.backupAt.has_value(), 26}),
                                  titled("Database", subtitle), ui::Spacer(6), std::move(trailing)})
                          .spacing(8)
                          .accessibilityCombine();
    ui::Node copies = ui::Empty();
    if (facts.backupFolder) {
        // The press handler runs after this call has returned, so it captures copies of the folder
        // and the workspace pointer, not references to the facts or to this view.
        const std::filesystem::path folder(*facts.backupFolder);
        platform::Workspace* ws = workspace;
        // The text names the parent, while the button reveals the backup itself. With home
        // "/home/user", a backup in "/home/user/copies/one" reads as saved in "~/copies".
        copies = ui::HStack({ui::Text("Saved in " + ConnectKept::shortPath(folder.parent_path().string(), home) +
                                      ". Kept 30 days.")
                                 .font(ui::Font::subheadline)
                                 .colour(ui::Colour::secondary)
                                 .lineLimit(2)
                                 .truncation(ui::Truncation::middle)
                                 .selectable(),
                             ui::Spacer(6),
                             ui::Button("Show", Opening::press(state, [ws, folder](std::function<void(bool)> told) {
                                            // `told` is passed on to receive whether the reveal
                                            // worked.
                                            ws->reveal(folder, std::move(told));
                                        }))
                                 .style(ui::ButtonStyle::of(ui::ButtonStyle::Look::borderless))
                                 .controlSize(ui::ControlSize::small)
                                 .accessibility("Show the last backup in the file manager")})
                     .spacing(6);
    } else {
        copies = ui::Text("Copies are kept 30 days.").font(ui::Font::subheadline).colour(ui::Colour::secondary);
    }
    ui::Node notShown = ui::Empty();
    // The press above was given the same `state`, which is how its failure is known here. The
    // folder is tested first because the message is built from it.
    if (facts.backupFolder && Opening::failed(state))
        notShown = Opening::failure("Couldn't show " + ConnectKept::shortPath(std::filesystem::path(*facts.backupFolder).parent_path().string(), home) + ".");
    return ui::view(Block{"Backup", ui::Empty(),
                          ui::VStack({std::move(status), std::move(copies), std::move(notShown), outcomeLine(*kept, Doing::backingUp)})
                              .spacing(6)
                              .alignment(ui::Align::leading)});
}

// The row has three forms: progress while a go-back runs, the previous version with its button
// when one is known, or neither. The outcome and version lines follow in each form.
ui::Node GoBackRow::body() const {
    const KeptFacts& facts = kept->facts();
    // The handlers capture the model's pointer instead of this short-lived view, so the model has
    // to outlive the drawn buttons.
    ConnectKept* k = kept;
    std::vector<ui::Node> items;
    if (kept->doing() == Doing::goingBack) {
        items.push_back(ui::HStack({spinner("Going back"),
                                    ui::Text(kept->progress().value_or("Going back to the earlier version…"))
                                        .colour(ui::Colour::secondary)})
                            .spacing(8));
    } else if (facts.previous) {
        // This button only opens or closes the question; no run starts here. Cancel has no
        // disabled state, so an open question can be closed even while `blocked` is set.
        ui::Node button = kept->asking()
                              ? ui::view(SmallButton{"Cancel", false, [k] { k->setAsking(false); }})
                              : ui::Button("Go back", [k] { k->setAsking(true); })
                                    .style(ui::ButtonStyle::of(ui::ButtonStyle::Look::glass))
                                    .controlSize(ui::ControlSize::small)
                                    .accessibility("Go back to the previous version")
                                    .disabled(blocked || kept->doing().has_value());
        items.push_back(ui::HStack({ui::view(SymbolCircle{"arrow.uturn.backward", Tone::faint, false, 26}),
                                    titled("Previous version", *facts.previous), ui::Spacer(6), std::move(button)})
                            .spacing(8));
        if (kept->asking()) {
            items.push_back(ui::Text("Go back to version " + *facts.previous +
                                     "? Velto on this computer restarts, so new messages wait a few minutes. Your chats and "
                                     "data stay, and a backup is made first. If it doesn't come back healthy, this "
                                     "version is put back.")
                                .font(ui::Font::subheadline)
                                .colour(ui::Colour::secondary));
            // Only this second press, made with the consequences in view, calls `goBack`.
            items.push_back(ui::view(SmallButton{"Go back to " + *facts.previous, true, goBack}));
        }
    }
    items.push_back(outcomeLine(*kept, Doing::goingBack));
    // Either a result or a previous version is enough. If a go-back leaves no previous version
    // known, its result still keeps this line on show.
    if (facts.version && !kept->doing() && (kept->result() || facts.previous))
        // Beside the application's own version in the updates block: this one is Velto's.
        items.push_back(ui::Text("This computer runs Velto " + *facts.version)
                            .font(ui::Font::subheadline)
                            .colour(ui::Colour::secondary));
    return ui::VStack(std::move(items)).spacing(6).alignment(ui::Align::leading);
}

}  // namespace velto::connect
