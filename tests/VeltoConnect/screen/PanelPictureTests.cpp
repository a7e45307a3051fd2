/*
 * Builds a sample panel by hand, has it written to a PNG file, then checks both the file and the
 * tree rendered afterwards. Small helpers make the single rows, panel() stacks them into a header,
 * a scrolling body and a footer, and the test hands panel to a Scene as the function that builds
 * its root. The snapshot has to be written before the second render, because the scroll height the
 * test reads comes from that drawing.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Platform/ui/Query.h"
#include "Platform/ui/Scene.h"
#include "Platform/ui/screen/Window.h"
#include "VeltoConnect/look/Block.h"
#include "VeltoConnect/look/CappedScroll.h"
#include "VeltoConnect/look/ConnectTheme.h"
#include "VeltoConnect/look/Dot.h"
#include "VeltoConnect/look/FoldBlock.h"
#include "tests/support/TempDir.h"

namespace velto::connect {
namespace {

using ui::Node;

// The tone reaches only the dot; the word stays in the secondary colour, so the caller has to pass
// a tone and a word that agree.
Node botLine(const std::string& name, Tone tone, const std::string& word) {
    return ui::HStack({ui::view(Dot{tone, 7}), ui::Text(name), ui::Spacer(6), ui::Text(word).font(ui::Font::subheadline).colour(ui::Colour::secondary)})
        .spacing(8)
        .frame(ui::Frame{.minHeight = 22});
}

// Without a status, an empty node takes the second place in the column, so the name stands alone.
Node shareRow(const std::string& name, bool on, std::optional<std::string> status) {
    Node words = ui::VStack({ui::Text(name), status ? ui::Text(*status).font(ui::Font::subheadline).colour(ui::Colour::secondary) : ui::Empty()})
                     .spacing(0)
                     .alignment(ui::Align::leading);
    // The toggle's handler does nothing: the row shows the state it was given. Its label is hidden
    // because the name already stands at the left.
    return ui::HStack({std::move(words), ui::Spacer(6),
                       ui::Toggle("Share " + name, on, [](bool) {}).labelsHidden().controlSize(ui::ControlSize::small)})
        .spacing(8)
        .frame(ui::Frame{.minHeight = 28})
        .help(name);
}

// The bar takes its length from the fraction and not from the text, so the two must be kept in
// step: "38% used" goes with 0.38.
Node limitBar(const std::string& text, double fraction, Tone tone) {
    return ui::VStack({ui::Text(text).font(ui::Font::callout).lineLimit(1), ui::Progress(fraction).progressStyle(ui::ProgressStyle::gauge).tint(toneColour(tone))})
        .spacing(3)
        .alignment(ui::Align::leading);
}

// A panel put together from the building blocks, as the menu-bar panel will be.
Node panel() {
    Node header = ui::VStack({ui::Text("Studio Mac").font(ui::Font::headline).lineLimit(1),
                              ui::HStack({ui::view(Dot{Tone::good, 7}), ui::Text("Running").font(ui::Font::subheadline).colour(ui::Colour::secondary)})
                                  .spacing(6)
                                  .help("Last heard 12s ago")})
                      .spacing(2)
                      .alignment(ui::Align::leading)
                      .frame(ui::Frame{.maxWidth = ui::infinity, .alignment = ui::Align::leading})
                      .padding(ui::Insets{.top = 0, .leading = 8, .bottom = 10, .trailing = 8});

    Node note = ui::HStack({ui::Symbol("exclamationmark.triangle.fill").font(ui::Font::callout).colour(toneColour(Tone::attention)),
                            ui::Text("Move Velto Connect to Applications, then open it from there.").font(ui::Font::callout)})
                    .spacing(6)
                    .alignment(ui::Align::firstTextBaseline);
    Node update = ui::view(Block{
        "Updates", ui::Text("Every 6 hours").font(ui::Font::subheadline).colour(ui::Colour::tertiary),
        ui::HStack({ui::view(SymbolCircle{"arrow.down", Tone::live, true, 26}),
                    ui::VStack({ui::Text("Update ready: 2.4.1").font(ui::Font::callout, ui::Weight::semibold),
                                ui::Text("Restart to finish installing.").font(ui::Font::subheadline).colour(ui::Colour::secondary)})
                        .spacing(1)
                        .alignment(ui::Align::leading),
                    ui::Spacer(6),
                    ui::Button("Restart", [] {}).style(ui::ButtonStyle::of(ui::ButtonStyle::Look::glassProminent)).controlSize(ui::ControlSize::small)})
            .spacing(8)});
    Node open = ui::Button(ui::Text("Open Velto").frame(ui::Frame{.maxWidth = ui::infinity}), [] {})
                    .style(ui::ButtonStyle::of(ui::ButtonStyle::Look::glassProminent))
                    .controlSize(ui::ControlSize::large);
    // The three parts are moved into the column here, so they must not be used after this
    // statement.
    Node partOne = ui::VStack({std::move(note), std::move(update), std::move(open)})
                       .spacing(10)
                       .alignment(ui::Align::leading)
                       .padding(ui::edges::horizontal, 8);

    // The fold takes a function that returns its rows, not the rows themselves. It captures
    // nothing, so it can run after panel() has returned.
    Node bots = ui::view(FoldBlock{"Providers", "2 ready", Tone::good, true, [] {
                                       return std::vector<Node>{botLine("Claude Code", Tone::good, "Ready"), botLine("Codex", Tone::good, "Ready"),
                                                                botLine("Hermes", Tone::attention, "Needs sign-in")};
                                   }});
    Node more = ui::view(FoldBlock{"More", "", Tone::faint, true, [] {
                                       return std::vector<Node>{
                                           ui::VStack({ui::Text("This computer shares").font(ui::Font::subheadline, ui::Weight::semibold).colour(ui::Colour::secondary),
                                                       shareRow("Files", true, std::nullopt), shareRow("Screen", false, "Not checked")})
                                               .spacing(4)
                                               .alignment(ui::Align::leading),
                                           ui::VStack({ui::Text("Plan limits").font(ui::Font::subheadline, ui::Weight::semibold).colour(ui::Colour::secondary),
                                                       limitBar("5 hours: 38% used, resets 14:20", 0.38, Tone::good),
                                                       limitBar("7 days: 81% used, resets Friday", 0.81, Tone::attention)})
                                               .spacing(6)
                                               .alignment(ui::Align::leading)};
                                   }});
    // The two folds sit in a column of their own with no spacing, so the 10-point gap falls only
    // between the first part and the folds.
    Node body = ui::VStack({std::move(partOne), ui::VStack({std::move(bots), std::move(more)}).spacing(0).alignment(ui::Align::leading)})
                    .spacing(10)
                    .alignment(ui::Align::leading)
                    .padding(ui::Edge::bottom, 4);
    // The visible label is just "Quit"; the accessibility text names the application as well.
    Node footer = ui::VStack({ui::Divider().padding(ui::edges::vertical, 4), ui::Button("Check for updates\u2026", [] {}).style(MenuRowStyle::style()),
                              ui::Button("Quit", [] {}).style(MenuRowStyle::style()).accessibility("Quit Velto Connect")})
                      .spacing(0)
                      .alignment(ui::Align::leading);
    // Header and footer stay outside the scroll area, so only the body scrolls. The lambda holds
    // its own copy of body because it outlives this function, and it returns a copy so that it can
    // be called again. Padding comes before the frame, so the 8 points on each side are part of
    // the 320 and leave 304 for the contents.
    return ui::VStack({std::move(header), ui::view(CappedScroll{420, [body] { return body; }}), std::move(footer)})
        .spacing(0)
        .alignment(ui::Align::leading)
        .padding(ui::Insets{.top = 10, .leading = 8, .bottom = 10, .trailing = 8})
        .frame(ui::Frame{.width = 320, .alignment = ui::Align::leading});
}

TEST(PanelPicture, ALightPanelOfTheBlocksIsDrawnToAPng) {

    // The scene gets the function itself, not a finished tree, so it can build the panel anew when
    // it renders.
    ui::Scene scene(panel);
    std::filesystem::path png = velto::test::binaryDir() / "connect-panel.png";
    // A picture left by an earlier run would otherwise satisfy the checks below. Removing a file
    // that doesn't exist is no error.
    std::filesystem::remove(png);
    auto written = ui::screen::writeSnapshot(scene, png, ui::screen::SnapshotOptions{.width = 320, .scale = 2});
    ASSERT_TRUE(written.ok()) << written.error().message;
    std::string bytes = velto::test::readWholeFile(png);
    // This stops the test on a short file, before substr, which throws when the string is empty.
    ASSERT_GT(bytes.size(), 5000u);
    // A PNG file starts with the byte 0x89, and the letters follow it, hence offset 1.
    EXPECT_EQ(bytes.substr(1, 3), "PNG");

    // The backend measured the scroll area's content, so it is no longer the first 40 points.
    Node tree = scene.render();
    // The result points into tree, so tree has to stay alive and unchanged while it is used.
    const Node* scroll = ui::find(tree, [](const Node& n) { return n.kind == ui::Kind::scroll; });
    ASSERT_NE(scroll, nullptr);
    // Looks for the node wrapped around the scroll area by comparing addresses, and matches only
    // when the scroll area is its first child.
    const Node* sized = ui::find(tree, [&](const Node& n) { return !n.children.empty() && &n.children.front() == scroll; });
    // The wrapper's height wins, then the scroll area's own. If neither has one, the result is 0
    // and the lower bound below fails.
    float height = sized && sized->layout.frame && sized->layout.frame->height ? *sized->layout.frame->height
                   : scroll->layout.frame && scroll->layout.frame->height ? *scroll->layout.frame->height
                                                                          : 0;
    // 200 lies well above the starting 40 points, and 420 is the cap that panel() gives the scroll
    // area.
    EXPECT_GT(height, 200);
    EXPECT_LE(height, 420);
}

}  // namespace
}  // namespace velto::connect
