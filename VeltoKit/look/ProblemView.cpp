/*
 * Builds the problem's node tree from the view's fields and what its state holds under "open",
 * "copied" and "resets". body reads the first two to choose what to draw, and the buttons write
 * them, so a press shows in the tree the next time body runs. Copying also starts a timer that
 * takes the word "Copied" back; the pending timers are kept in the state, not in ProblemView,
 * because body is const and the closures outlast the call.
 */
#include "VeltoKit/look/ProblemView.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>

#include "Platform/dispatch/Clock.h"
#include "Platform/workspace/Clipboard.h"
#include "VeltoKit/problems/ProblemText.h"

namespace velto::kit {
namespace {

// The resets still waiting, by press; each goes once it has run, and dropping the view's state cancels
// the rest.
struct Waiting {
    // Only ever counts up, so a new press can't take the key of a reset still waiting, as a number
    // taken from the map's size could once an earlier one is erased.
    std::uint64_t presses = 0;
    std::map<std::uint64_t, platform::TimerHandle> resets;
};
using Resets = std::shared_ptr<Waiting>;

}  // namespace

ProblemView::ProblemView(PlainProblem problem, ProblemContext context, ui::Colour tint, ui::Colour quiet, ui::Font font,
                         bool startsOpen, std::vector<ProblemAction> opensDetails, bool details,
                         std::function<void(ProblemAction)> onAction, platform::Clock& clock,
                         const platform::Environment& environment, platform::Clipboard* clipboard)
    : problem(std::move(problem)),
      context(std::move(context)),
      tint(tint),
      quiet(quiet),
      font(font),
      onAction(std::move(onAction)),
      opensDetails(std::move(opensDetails)),
      showsDetails(details),
      clock(&clock),
      clipboard(clipboard) {
    auto open = environment.find("VELTO_DETAILS_OPEN");
    // The variable can open the details but not close them: with startsOpen true, a value of "0"
    // changes nothing.
    opensAtFirst = startsOpen || (open != environment.end() && open->second == "1");
}

ui::Node ProblemView::body(ui::ViewState& state) const {
    // opensAtFirst counts only until "open" is first stored; after that a stored false wins over
    // it.
    const bool open = state.get<bool>("open").value_or(opensAtFirst);
    const bool copied = state.get<bool>("copied").value_or(false);

    ui::Node actionButton = ui::Empty();
    if (problem.action) {
        const ProblemAction action = *problem.action;
        const bool opens = std::find(opensDetails.begin(), opensDetails.end(), action) != opensDetails.end();
        // The button appears only when a press would do something. An action with no callback that
        // isn't in opensDetails leaves the empty node in the row.
        if (onAction || opens) {
            actionButton = ui::Button(ui::Text(std::string(action.label())).font(font.withWeight(ui::Weight::medium)),
                                      [state, opens, action, call = onAction] {
                                          // Sets true instead of flipping, so a press with the
                                          // details already open keeps them open. It comes before
                                          // the callback, which therefore runs with "open" already
                                          // stored.
                                          if (opens) state.set("open", true);
                                          if (call) call(action);
                                      })
                               .style(ui::ButtonStyle::of(ui::ButtonStyle::Look::bordered))
                               .controlSize(ui::ControlSize::small);
        }
    }
    std::vector<ui::Node> rows;
    rows.push_back(ui::HStack({ui::Text(problem.words)
                                   .font(font)
                                   .colour(tint)
                                   .frame(ui::Frame{.maxWidth = ui::infinity, .alignment = ui::Align::leading}),
                               std::move(actionButton)})
                       .alignment(ui::Align::firstTextBaseline)
                       .spacing(8));
    // Without details the sentence row is the whole view, whatever "open" holds.
    if (!showsDetails) return ui::VStack(std::move(rows)).alignment(ui::Align::leading).spacing(4);

    // The chevron and the closure below share the `open` read at the top, so a press stores the
    // opposite of what this drawing shows.
    ui::Node toggleFace =
        ui::HStack({ui::Symbol(open ? "chevron.down" : "chevron.right")
                        .font(ui::Font::system(8, ui::Weight::bold))
                        .colour(quiet),
                    ui::Text("Details").font(font.withWeight(ui::Weight::medium)).colour(quiet)})
            .alignment(ui::Align::center)
            .spacing(3);
    // The platform's accessibility hint; the layer carries it as the help text.
    rows.push_back(ui::Button(std::move(toggleFace), [state, open] { state.set("open", !open); })
                       .style(ui::ButtonStyle::of(ui::ButtonStyle::Look::plain))
                       .accessibility("Details")
                       .help(open ? "Hides the technical text" : "Shows the technical text"));
    if (open) {
        // Reads "app · bot · computer", or "app · computer" when the problem belongs to no bot.
        std::string footer = context.app;
        if (context.bot) footer += " · " + *context.bot;
        footer += " · " + context.computer;
        // Captures copies and the two pointers, not `this`, since the press can come after this
        // ProblemView is gone. The text is put together at the press, not on each drawing.
        auto copy = [state, problem = problem, context = context, clock = clock, clipboard = clipboard] {
            std::string text = ProblemText::copyForAI(problem, context);
            if (clipboard)
                clipboard->setText(text);
            else
                ProblemText::copy(text);
            state.set("copied", true);
            // The state holds a shared pointer, so later presses find the same Waiting and add to
            // it; the first press makes it.
            Resets waiting = state.get<Resets>("resets").value_or(nullptr);
            if (!waiting) {
                waiting = std::make_shared<Waiting>();
                state.set("resets", waiting);
            }
            // Each press waits its own 1.5 s; an earlier press still resets at its own time.
            const std::uint64_t press = ++waiting->presses;
            // Presses at 0 and 1 s clear the word at 1.5 s and again at 2.5 s. The closure holds
            // Waiting weakly because Waiting keeps this timer's handle: a shared pointer would let
            // a pending timer keep its own record alive.
            waiting->resets.emplace(
                press, clock->after(platform::Duration(copiedFor), [state, press, weak = std::weak_ptr<Waiting>(waiting)] {
                    state.set("copied", false);
                    if (auto held = weak.lock()) {
                        if (auto it = held->resets.find(press); it != held->resets.end()) {
                            // The callback is running for the very timer this handle stands for,
                            // so the handle is released before erasing destroys it.
                            it->second.release();
                            held->resets.erase(it);
                        }
                    }
                }));
        };
        // Only a missing detail gets the fixed sentence; an empty one is shown as it is.
        rows.push_back(
            ui::VStack({ui::Text(problem.detail ? *problem.detail : "Velto gave nothing more for this one.")
                            .font(ui::Font::caption.withDesign(ui::Design::monospaced))
                            .colour(quiet)
                            .selectable(),
                        ui::Text(footer).font(ui::Font::caption2).colour(quiet),
                        ui::Button(copied ? "Copied" : "Copy for an AI", std::move(copy))
                            .style(ui::ButtonStyle::of(ui::ButtonStyle::Look::bordered))
                            .controlSize(ui::ControlSize::small)})
                .alignment(ui::Align::leading)
                .spacing(6)
                .padding(8)
                .frame(ui::Frame{.maxWidth = ui::infinity, .alignment = ui::Align::leading})
                .background(ui::RoundedRectangle(6).fill(quiet.opacity(0.1))));
    }
    return ui::VStack(std::move(rows)).alignment(ui::Align::leading).spacing(4);
}

}  // namespace velto::kit
