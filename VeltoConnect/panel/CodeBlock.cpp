/*
 * Shows either a waiting row or the pairing code with its copy button, depending on whether a code
 * is present. Pressing the button copies the code and raises the mark in the view's state, and the
 * next drawing turns that mark into the "Copied" label and, where needed, the inside-only words.
 */
#include "VeltoConnect/panel/CodeBlock.h"

#include "VeltoConnect/look/CopiedMark.h"

namespace velto::connect {

void CodeBlock::copy(const ui::ViewState& state, const std::string& code) { CopiedMark::copy(state, code); }

ui::Node CodeBlock::body(ui::ViewState& state) const {
    const auto fill = ui::Frame{.maxWidth = ui::infinity, .alignment = ui::Align::leading};
    // Everything below dereferences the code, so this early return must come first.
    if (!code.code) {
        return ui::HStack({ui::Progress().controlSize(ui::ControlSize::small),
                           ui::Text("Getting a new code").colour(ui::Colour::secondary)})
            .spacing(8)
            .frame(fill);
    }
    const bool copied = CopiedMark::on(state);
    // The action takes its own copy of the code's text, so it copies the code that was drawn. The
    // call is qualified because the local node `copy` hides the method of that name.
    ui::Node copy = ui::Button(copied ? ui::Label("Copied", "checkmark") : ui::Label("Copy", "doc.on.doc"),
                               [state, text = *code.code] { CodeBlock::copy(state, text); })
                        .style(ui::ButtonStyle::of(ui::ButtonStyle::Look::glass))
                        .controlSize(ui::ControlSize::small)
                        .accessibility(copied ? "Copied" : "Copy pairing code");
    // The code stays on one line and may shrink to half its size before it runs out of room; its
    // digits share one width.
    ui::Node row = ui::HStack({ui::Text(*code.code)
                                   .font(ui::Font::largeTitle.withWeight(ui::Weight::semibold)
                                             .withDesign(ui::Design::rounded)
                                             .withMonospacedDigits())
                                   .lineLimit(1)
                                   .minimumScale(0.5)
                                   .selectable(),
                               ui::Spacer(0), std::move(copy)})
                       .spacing(8);
    std::vector<ui::Node> parts{std::move(row),
                                ui::Text("Approve this code in Velto on a computer you already trust.")
                                    .font(ui::Font::callout)
                                    .colour(ui::Colour::secondary)};
    // Placed at index 1, directly under the code row and above the approval sentence. The row is
    // always there, so the position is valid.
    if (auto inside = CopiedMark::insideOnly(state, CopiedMark::board(state))) parts.insert(parts.begin() + 1, std::move(*inside));
    // Added last, so the expiry stays at the bottom whether or not the inside-only words were put
    // in.
    if (code.expires) parts.push_back(ui::Text(*code.expires).font(ui::Font::subheadline).colour(ui::Colour::tertiary));
    return ui::VStack(std::move(parts)).spacing(6).alignment(ui::Align::leading).frame(fill);
}

}  // namespace velto::connect
