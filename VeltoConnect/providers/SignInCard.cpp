/*
 * Draws the card for one sign-in under way, from the session's state at the time of the call. It
 * shows a wait until the prompt arrives, then the page button with a code to copy, a field for a
 * code to paste, or both, and a wait again once a code is sent. The pasted text lives in the view
 * state under "typed", and what the user does goes out through the callbacks in `actions`.
 */
#include "VeltoConnect/providers/SignInCard.h"

#include "Platform/foundation/Utf8.h"
#include "Platform/net/Url.h"
#include "VeltoConnect/look/Buttons.h"
#include "VeltoConnect/look/CopiedMark.h"

namespace velto::connect {

using std::string;

// Puts a space before each character so that a screen reader spells the code out instead of
// reading a word: "AB12" becomes "One-time code A B 1 2".
string spokenCode(const string& code) {
    string out = "One-time code";
    for (char c : code) {
        out += ' ';
        out += c;
    }
    return out;
}

namespace {

ui::Node waiting(string words) {
    return ui::HStack({ui::Progress().controlSize(ui::ControlSize::small),
                       ui::Text(std::move(words)).colour(ui::Colour::secondary)})
        .spacing(6);
}

}  // namespace

ui::Node SignInCard::body(ui::ViewState& state) const {
    std::vector<ui::Node> items;
    const string& who = session.name;
    const string bot = session.bot;
    // The order matters: without a prompt there is nothing to read below, and a sent code hides
    // the prompt's controls while it is checked.
    if (!session.prompt) {
        items.push_back(waiting("Getting the sign-in page…"));
    } else if (session.codeSent) {
        items.push_back(waiting("Checking the code…"));
    } else {
        const SignInPrompt prompt = *session.prompt;
        // Parsed only to show the host beside the button. An address that doesn't parse leaves
        // that label empty, and the button still opens the prompt's own text.
        auto url = platform::Url::parse(prompt.url);
        platform::Workspace* opener = workspace;
        items.push_back(ui::HStack({ui::view(SmallButton{"Open sign-in page", true,
                                                         [opener, address = prompt.url] {
                                                             if (opener) opener->openURL(address);
                                                         },
                                                         "Open the " + who + " sign-in page"}),
                                    ui::Text(url ? url->host() : string()).colour(ui::Colour::tertiary).lineLimit(1)})
                            .spacing(8));
        if (prompt.code) {
            const string code = *prompt.code;
            const bool copied = CopiedMark::on(state);
            // The handlers capture copies and these pointers, not the card, so the clipboard and
            // clock must outlive the drawn nodes.
            platform::Clipboard* board = clipboard;
            platform::Clock* timer = clock;
            items.push_back(ui::Text("Enter this code on the page").colour(ui::Colour::secondary));
            items.push_back(
                ui::HStack({ui::Text(code)
                                .font(ui::Font::title2.withWeight(ui::Weight::semibold).withDesign(ui::Design::monospaced))
                                .selectable()
                                .accessibility(spokenCode(code)),
                            ui::view(SmallButton{copied ? "Copied" : "Copy", false,
                                                 [board, timer, state, code] {
                                                     if (board) board->setText(code);
                                                     // The mark needs the clock; without one the code is
                                                     // still copied, but nothing is marked as copied.
                                                     if (timer) CopiedMark::copied(state, *timer);
                                                 },
                                                 copied ? "Copied" : "Copy the code"})})
                    .spacing(10));
            // The page it goes into is another program's.
            if (board)
                if (auto inside = CopiedMark::insideOnly(state, *board)) items.push_back(std::move(*inside));
        }
        // Separate from the code above, not an alternative to it: a prompt may carry a code and
        // ask for one too.
        if (prompt.asksForCode) {
            const string typed = state.get<string>("typed").value_or("");
            // "Continue" and Return alike, and neither while nothing is typed.
            auto submit = [state, bot, actions = actions] {
                // Read again when the user submits, because `typed` holds the text from when the
                // card was drawn.
                const string now = state.get<string>("typed").value_or("");
                // Disabling the button doesn't stop Return in the field, so the blank test is
                // repeated here. Trimming serves the test alone; the text is sent as typed.
                if (platform::trimWhitespace(now).empty()) return;
                // The field is cleared only when the code is accepted for sending; on false the
                // text stays for another try.
                if (actions.submit && actions.submit(now, bot)) state.set("typed", string());
            };
            const bool blank = platform::trimWhitespace(typed).empty();
            items.push_back(ui::Text("Paste the code the page shows").colour(ui::Colour::secondary));
            items.push_back(ui::HStack({ui::TextField("Code from the sign-in page", typed,
                                                      [state](const string& t) { state.set("typed", t); })
                                            .controlSize(ui::ControlSize::small)
                                            .accessibility("Code")
                                            .onSubmit(submit),
                                        ui::view(SmallButton{"Continue", true, submit}).disabled(blank)})
                                .spacing(8));
        }
        items.push_back(ui::Text(prompt.asksForCode ? "If your browser finishes by itself, you're done."
                                                    : "Velto notices when you're signed in.")
                            .colour(ui::Colour::tertiary));
    }
    std::vector<ui::Node> actionRow;
    // Added outside the branches above, so the user can cancel during either wait as well.
    actionRow.push_back(ui::view(SmallButton{"Cancel", false, [bot, cancel = actions.cancel] {
                                                 if (cancel) cancel(bot);
                                             },
                                             "Cancel signing in to " + who}));
    // Terminal is offered only when there is a step to run there; the handler keeps its own copy
    // of it.
    if (step) {
        actionRow.push_back(ui::Button(ui::Text("Use Terminal instead").colour(ui::Colour::secondary).lineLimit(1),
                                       [bot, step = *step, useTerminal = actions.useTerminal] {
                                           if (useTerminal) useTerminal(step, bot);
                                       })
                                .style(ui::ButtonStyle::of(ui::ButtonStyle::Look::borderless))
                                .controlSize(ui::ControlSize::small)
                                .accessibility("Sign in to " + who + " in Terminal instead"));
    }
    items.push_back(ui::HStack(std::move(actionRow)).spacing(10));
    return ui::VStack(std::move(items))
        .spacing(8)
        .alignment(ui::Align::leading)
        .frame(ui::Frame{.maxWidth = ui::infinity, .alignment = ui::Align::leading});
}

}  // namespace velto::connect
