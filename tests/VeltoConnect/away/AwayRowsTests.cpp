// The phone code and the small away views, read through their trees.

#include <cmath>

#include <gtest/gtest.h>

#include "Platform/ui/Query.h"
#include "Platform/ui/Scene.h"
#include "VeltoConnect/away/AwayRows.h"
#include "VeltoConnect/away/PhoneCode.h"
#include "VeltoKit/setup/Away.h"

namespace velto::connect {
namespace {

using kit::setup::AwayCheckState;
using kit::setup::AwayKind;
using kit::setup::AwayStepRow;

// The title is made from the id, so it can't be mistaken for a detail when a test looks for text
// in the tree.
AwayStepRow row(std::string id, std::optional<AwayCheckState> state, std::string detail = "",
                std::optional<std::string> need = std::nullopt, std::optional<std::string> address = std::nullopt) {
    return AwayStepRow{id, "Title of " + id, state, std::move(detail), std::move(need), std::nullopt, std::move(address)};
}

// The bitmap's width is the code's own width times a whole factor, which is twice the size divided
// by that width, rounded down and never below 1. Whole factors keep the modules equal in size,
// which a scanner depends on.
TEST(PhoneCode, ModulesAreWholePixelsAtAboutTwoAPoint) {
    const std::string link = kit::setup::Away::tailscaleForPhone();
    // A size of 1 point is far too small for a factor of 2, so this image gives the code's natural
    // width, the base for the expectations below.
    auto smallest = qrCodeImage(link, 1);
    ASSERT_TRUE(smallest && smallest->pixels);
    const int natural = smallest->pixels->width;  // one pixel a module at factor 1
    EXPECT_EQ(smallest->pixels->height, natural);

    struct Case {
        double size;
        int factor;
    };
    // The rows sit on both sides of the steps. For a natural width of 33, 16 points gives 32 / 33,
    // which rounds to 0 and is raised to 1; 33 points gives 2; 49.4 gives 98.8 / 33, still 2; and
    // 56 gives 112 / 33, so 3 and a bitmap 99 pixels wide.
    const Case cases[] = {{0, 1}, {natural / 2.0 - 0.5, 1}, {natural / 2.0, 1}, {double(natural), 2},
                          {natural * 1.5 - 0.1, 2}, {56, 112 / natural}, {64, 128 / natural}};
    for (const auto& c : cases) {
        auto image = qrCodeImage(link, c.size);
        ASSERT_TRUE(image) << c.size;
        EXPECT_EQ(image->pixels->width, natural * c.factor) << c.size;
        ASSERT_TRUE(image->layout.frame);
        // The frame keeps the size asked for, even where the bitmap doesn't come to exactly two
        // pixels a point.
        EXPECT_EQ(image->layout.frame->width, static_cast<float>(c.size));
        EXPECT_EQ(image->layout.frame->height, static_cast<float>(c.size));
        // Each module is a block of one colour: every pixel equals its block's first.
        const auto& p = *image->pixels;
        // Integer division finds the block's first pixel: at factor 3, x = 7 is compared with 7 /
        // 3 * 3 = 6. The 4 steps over a pixel's RGBA bytes, and the first of them is compared.
        bool whole = true;
        for (int y = 0; y < p.height && whole; ++y)
            for (int x = 0; x < p.width && whole; ++x)
                whole = p.rgba[(y * p.width + x) * 4] == p.rgba[((y / c.factor * c.factor) * p.width + x / c.factor * c.factor) * 4];
        EXPECT_TRUE(whole) << c.size;
    }

    // The same text and size must give the same pixels, and a longer text different ones.
    auto again = qrCodeImage(link, 56), once = qrCodeImage(link, 56);
    EXPECT_EQ(again->pixels->rgba, once->pixels->rgba);
    auto other = qrCodeImage(link + "?x", 56);
    EXPECT_NE(other->pixels->rgba, once->pixels->rgba);

    auto empty = qrCodeImage("", 56);
    ASSERT_TRUE(empty);
    // 21 modules is the side of the smallest QR code, so empty text still gives a real code.
    EXPECT_GE(empty->pixels->width, 21);
    // NaN has no whole factor and compares false with everything, so it has to end in no image
    // rather than in a size.
    EXPECT_FALSE(qrCodeImage(link, std::nan("")));
    EXPECT_FALSE(qrCodeImage(link, 1e9));  // a bitmap that size is refused, not allocated
}

// An address is shown just for the https row in the yes state. It comes from the row's address,
// cut down to host and port, or else from the detail if that looks like a bare host name.
TEST(AwayRows, TheHttpsRowShowsItsAddressOnceItWorks) {
    struct Case {
        AwayStepRow row;
        std::optional<std::string> shown;
    };
    // The first row loses its scheme and path but keeps port 8443. "Served at velto.example.com"
    // has a dot, but its spaces rule it out as a host, so it stays ordinary text.
    const Case cases[] = {
        {row("https", AwayCheckState::yes, "Ready", {}, "https://velto-mac.tail1.ts.net:8443/path"), "velto-mac.tail1.ts.net:8443"},
        {row("https", AwayCheckState::yes, "velto.example.com"), "velto.example.com"},
        {row("https", AwayCheckState::yes, "Served at velto.example.com"), std::nullopt},
        {row("https", AwayCheckState::yes, "No dot"), std::nullopt},
        {row("https", AwayCheckState::no, "velto.example.com", {}, "https://velto.example.com"), std::nullopt},
        {row("https", std::nullopt, "velto.example.com"), std::nullopt},
        {row("serving", AwayCheckState::yes, "velto.example.com"), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AwayRows::shownAddress(c.row), c.shown) << c.row.detail;
        ui::Node tree = AwayRows{{c.row}, AwayKind::cloudflare, false, nullptr}.body();
        // The tree must hold the address where one is shown and the plain detail otherwise. The
        // monospaced font has to go with the address alone, so ordinary sentences keep the normal
        // design.
        const ui::Node* text = ui::findText(tree, c.shown ? *c.shown : c.row.detail);
        ASSERT_NE(text, nullptr) << c.row.detail;
        EXPECT_EQ(text->look.font->design == ui::Design::monospaced, c.shown.has_value()) << c.row.detail;
    }
}

// The five rows cover the four states and a row with no state yet, so each spoken value appears
// once.
TEST(AwayRows, MarksWordsAndTheDetailsColour) {
    const std::vector<AwayStepRow> rows{row("installed", AwayCheckState::yes, "Found"),
                                        row("signedIn", AwayCheckState::no, "Sign in first"),
                                        row("serving", AwayCheckState::waiting), row("x", AwayCheckState::unknown),
                                        row("answersHere", std::nullopt)};
    ui::Node tree = AwayRows{rows, AwayKind::cloudflare, false, nullptr}.body();
    // A detail turns orange on the row that says no and stays secondary on the one that says yes.
    EXPECT_EQ(ui::findText(tree, "Sign in first")->look.colour, ui::Colour::orange);
    EXPECT_EQ(ui::findText(tree, "Found")->look.colour, ui::Colour::secondary);
    // The values are gathered in tree order, so this checks the order of the rows as well as the
    // words.
    std::vector<std::string> values;
    for (const ui::Node* n : ui::findAll(tree, [](const ui::Node& n) { return n.access.value.has_value(); }))
        values.push_back(*n->access.value);
    EXPECT_EQ(values, (std::vector<std::string>{"Yes", "No", "Not yet", "Unknown", "Working"}));
    EXPECT_TRUE(ui::findSymbol(tree, "checkmark"));
    EXPECT_TRUE(ui::findSymbol(tree, "exclamationmark"));
    EXPECT_TRUE(ui::findSymbol(tree, "questionmark"));
    EXPECT_EQ(ui::findAll(tree, [](const ui::Node& n) { return n.kind == ui::Kind::progress; }).size(), 1u);
    // Dividers go between rows and not after the last: five rows give four.
    EXPECT_EQ(ui::findAll(tree, [](const ui::Node& n) { return n.kind == ui::Kind::divider; }).size(), rows.size() - 1);

    // With no rows the view draws no text, yet it keeps its background.
    ui::Node none = AwayRows{{}, AwayKind::tailscale, false, nullptr}.body();
    EXPECT_TRUE(ui::texts(none).empty());
    EXPECT_FALSE(none.backgrounds.empty());
}

// Buttons follow a row's need, its state and the busy flag, while the phone code follows the kind
// and the phoneAway row's state.
TEST(AwayRows, NeedButtonsWhileBusyAndThePhoneCode) {
    const std::vector<AwayStepRow> rows{row("signedIn", AwayCheckState::no, "", "signIn"),
                                        row("installed", AwayCheckState::waiting, "", "install"),
                                        row("https", AwayCheckState::no, "", "hostname"),
                                        row("phoneAway", std::nullopt)};
    std::vector<std::string> needed;
    // Each call renders afresh, but the presses all land in the one list, so that list is checked
    // before the busy tree is tried.
    auto render = [&](bool busy, AwayKind kind) {
        ui::Scene scene([&] {
            return ui::view(AwayRows{rows, kind, busy, [&](const AwayStepRow& r) { needed.push_back(r.id); }});
        });
        return scene.render();
    };
    auto buttons = [](const ui::Node& tree) {
        std::vector<std::string> out;
        for (const ui::Node* b : ui::findAll(tree, [](const ui::Node& n) { return n.kind == ui::Kind::button; }))
            out.push_back(b->access.label.value_or(""));
        return out;
    };
    // The titles are asked of the rows themselves, so new wording doesn't break this test. Both
    // rows must offer a button for this kind, since the optionals are read without a check.
    const std::vector<std::string> idleTitles{std::string(*rows[0].needButton(AwayKind::tailscale)), std::string(*rows[1].needButton(AwayKind::tailscale))};
    ui::Node idle = render(false, AwayKind::tailscale);
    EXPECT_EQ(buttons(idle), idleTitles);  // "hostname" asks for the field, not a button
    ASSERT_TRUE(ui::press(idle, idleTitles[0]));
    ASSERT_TRUE(ui::press(idle, idleTitles[1]));
    EXPECT_EQ(needed, (std::vector<std::string>{"signedIn", "installed"}));
    // The code is offered while the phoneAway row has no result yet.
    EXPECT_TRUE(ui::find(idle, [](const ui::Node& n) { return n.access.label == "Code for Tailscale on iPhone"; }));

    // While busy, the button on the row that says no is taken away. The waiting row's button stays
    // in sight, but a press on it must be refused.
    ui::Node busy = render(true, AwayKind::tailscale);
    EXPECT_EQ(buttons(busy), std::vector<std::string>(1, idleTitles[1]));  // the waiting row keeps its button
    EXPECT_FALSE(ui::press(busy, idleTitles[1]));

    // Another kind shows no code with the very same rows, and neither does Tailscale once
    // phoneAway says yes, as the phone no longer needs it.
    ui::Node other = render(false, AwayKind::cloudflare);
    EXPECT_FALSE(ui::find(other, [](const ui::Node& n) { return n.kind == ui::Kind::image; }));
    ui::Node done = ui::view(AwayRows{{row("phoneAway", AwayCheckState::yes)}, AwayKind::tailscale, false, nullptr});
    EXPECT_FALSE(ui::find(done, [](const ui::Node& n) { return n.kind == ui::Kind::image; }));
}

}  // namespace
}  // namespace velto::connect
