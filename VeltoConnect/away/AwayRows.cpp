/*
 * Draws the parts that the away screens put together: a coloured square, a state mark, a code for
 * the phone and the block of set-up rows. AwayRows uses the mark for each row, and the code beside
 * a Tailscale phone row that doesn't work yet. These views change nothing themselves; a press on a
 * row's button goes to the caller through the need function. Only the code keeps something between
 * draws, a cache of images shared by the whole process.
 */
#include "VeltoConnect/away/AwayRows.h"

#include <map>

#include "Platform/foundation/ThreadAnnotations.h"
#include "VeltoConnect/away/PhoneCode.h"
#include "VeltoConnect/look/Buttons.h"
#include "VeltoKit/setup/Away.h"

namespace velto::connect {

using kit::setup::Away;
using kit::setup::AwayCheck;
using kit::setup::AwayCheckState;
using kit::setup::AwayKind;
using kit::setup::AwayStepRow;

// The symbol and the corners scale with the side: 24 gives a 12-point symbol and a corner radius
// of 6.24, 44 gives 22 and 11.44.
ui::Node AwaySquare::body() const {
    return ui::Symbol(symbol)
        .font(ui::Font::system(size / 2, ui::Weight::semibold))
        .colour(ui::Colour::white)
        .frame(size, size)
        .background(ui::RoundedRectangle(0.26f * size).fill(tint))
        .accessibilityHidden();
}

ui::Node AwayStateMark::body() const {
    auto badge = [](ui::Colour fill, const char* symbol) {
        return ui::ZStack({ui::Circle().fill(fill),
                           ui::Symbol(symbol).font(ui::Font::system(10, ui::Weight::bold)).colour(ui::Colour::white)});
    };
    ui::Node mark = ui::Empty();
    // No state means that the step is under way, which differs from the unknown state's grey
    // question mark.
    if (!row.state) {
        mark = ui::Progress().progressStyle(ui::ProgressStyle::circular).controlSize(ui::ControlSize::small);
    } else {
        switch (row.state->value) {
        case AwayCheckState::yes: mark = badge(ui::Colour::green, "checkmark"); break;
        case AwayCheckState::no: mark = badge(ui::Colour::orange, "exclamationmark"); break;
        case AwayCheckState::waiting:
            // The ring's 2-point line lies inside the circle's edge.
            mark = ui::ZStack({ui::Circle().stroke(ui::Colour::blue, 2).padding(1),
                               ui::Circle().fill(ui::Colour::blue).frame(7, 7)});
            break;
        case AwayCheckState::unknown: mark = badge(ui::Colour::gray.opacity(0.55f), "questionmark"); break;
        }
    }
    return std::move(mark).frame(22, 22).accessibilityHidden();
}

ui::Node TailscalePhoneCode::body() const {
    // The code is the same for every draw of a size; make it once.
    static platform::Mutex lock;
    // Guarded by the lock, since the map serves each instance in the process. A failed attempt is
    // stored as an empty value too, so that size isn't tried again. The caller gets a copy, which
    // it may move from without emptying the cache.
    static std::map<float, std::optional<ui::Node>> made GUARDED_BY(lock);
    std::optional<ui::Node> image;
    {
        platform::MutexLock g(lock);
        auto it = made.find(size);
        if (it == made.end()) it = made.emplace(size, qrCodeImage(Away::tailscaleForPhone(), size)).first;
        image = it->second;
    }
    if (!image) return ui::Empty();
    return std::move(*image)
        .padding(4)
        .background(ui::RoundedRectangle(6).fill(ui::Colour::white))
        .accessibilityCombine()
        .accessibility("Code for Tailscale on iPhone")
        .help("Scan with the phone's camera to get Tailscale on it.");
}

std::string stateWord(const AwayStepRow& row) { return row.state ? std::string(row.state->word()) : "Working"; }

// A row under way has no state, so it fails the test for yes and gives no address. Without an
// address field the detail serves only if it looks like a host: "velto.example.com" has a dot and
// no space and is taken, while "Checked velto.example.com" has a space and stays plain detail.
std::optional<std::string> AwayRows::shownAddress(const AwayStepRow& row) {
    if (row.id != "https" || row.state != AwayCheckState::yes) return std::nullopt;
    if (row.address) return Away::shown(*row.address);
    if (row.detail.find('.') != std::string::npos && row.detail.find(' ') == std::string::npos) return row.detail;
    return std::nullopt;
}

ui::Node AwayRows::body() const {
    std::vector<ui::Node> lines;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const AwayStepRow& row = rows[i];
        // The line starts where the words do: 10 points of padding, the 22-point mark and 10 of
        // spacing make 42.
        if (i > 0) lines.push_back(ui::Divider().padding(ui::Edge::leading, 42));

        std::vector<ui::Node> words{ui::Text(row.title).font(ui::Font::callout, ui::Weight::medium)};
        if (auto address = shownAddress(row))
            words.push_back(ui::Text(*address)
                                .font(ui::Font::caption.withDesign(ui::Design::monospaced))
                                .colour(ui::Colour::secondary)
                                .selectable());
        else if (!row.detail.empty())
            words.push_back(ui::Text(row.detail)
                                .font(ui::Font::caption)
                                .colour(row.state == AwayCheckState::no ? ui::Colour::orange : ui::Colour::secondary));
        std::vector<ui::Node> column{ui::VStack(std::move(words))
                                         .spacing(2)
                                         .alignment(ui::Align::leading)
                                         .accessibilityCombine()
                                         .accessibilityValue(stateWord(row))};
        auto button = row.needButton(kind);
        // During a run a button remains only on a row that waits for the user, and it is disabled
        // there until the run ends. The action holds copies of need and the row, because it can be
        // called after this view is gone.
        if (button && (!busy || row.state == AwayCheckState::waiting))
            column.push_back(ui::view(SmallButton{std::string(*button), true, [need = need, row] {
                                          if (need) need(row);
                                      }})
                                 .disabled(busy)
                                 .padding(ui::Edge::top, 3));

        std::vector<ui::Node> line{AwayStateMark{row}.body().padding(ui::Edge::top, 1),
                                   ui::VStack(std::move(column)).spacing(2).alignment(ui::Align::leading),
                                   ui::Spacer(6)};
        // The code stays up while the phone check is under way, waiting, unknown or failed, and
        // goes once it says yes.
        if (kind == AwayKind::tailscale && row.id == AwayCheck::phoneAway && row.state != AwayCheckState::yes)
            line.push_back(ui::view(TailscalePhoneCode{56}));
        lines.push_back(ui::HStack(std::move(line))
                            .alignment(ui::Align::top)
                            .spacing(10)
                            .padding(ui::Insets{8, 10, 8, 10})
                            .frame(ui::Frame{.maxWidth = ui::infinity, .alignment = ui::Align::leading})
                            .identity(row.id));
    }
    return ui::VStack(std::move(lines))
        .spacing(0)
        .frame(ui::Frame{.maxWidth = ui::infinity})
        .background(ui::RoundedRectangle(10).fill(ui::Colour::quaternaryFill.opacity(0.5f)));
}

}  // namespace velto::connect
