/*
 * Lets the user pick a way to reach Velto away from home and follow its set-up. The picks live in
 * the view state, and their settingUp flag chooses between the list of ways and the progress
 * screen. Continue on the list goes through proceed, which starts AwaySetup's work or moves the
 * model a step on; the progress screen then draws AwaySetup's rows and result, and its buttons run
 * the tool again. Button actions hold copies of this small value and of the state, and read the
 * picks afresh when they are called.
 */
#include "VeltoConnect/away/AwayStep.h"

#include <memory>

#include "VeltoConnect/away/AwayModel.h"
#include "VeltoConnect/away/AwayRows.h"
#include "VeltoConnect/away/AwaySetup.h"
#include "VeltoConnect/away/AwaySetup.h"
#include "VeltoConnect/look/Buttons.h"
#include "VeltoKit/setup/Away.h"
#include "Platform/foundation/Utf8.h"

namespace velto::connect {

using kit::setup::Away;
using kit::setup::AwayKind;
using kit::setup::AwaySource;
using kit::setup::AwayStatus;
using kit::setup::AwayStepRow;
using std::optional;
using std::string;

namespace {

constexpr std::string_view exampleHost = "velto.example.com";

ui::Colour tintOf(AwayKind kind) {
    switch (kind.value) {
    case AwayKind::tailscale: return ui::Colour::indigo;
    case AwayKind::cloudflare: return ui::Colour::orange;
    case AwayKind::custom: return ui::Colour::gray;
    case AwayKind::off: return ui::Colour::blue;
    }
    return ui::Colour::indigo;
}

string progressTitle(AwayKind kind) {
    switch (kind.value) {
    case AwayKind::tailscale: return "Setting up Tailscale";
    case AwayKind::cloudflare: return "Setting up your web address";
    case AwayKind::custom: return "Checking your address";
    case AwayKind::off: return "Home Wi-Fi only";
    }
    return "";
}

bool blank(const string& hostname) { return platform::trimBlanks(hostname).empty(); }

// The kind that VELTO_TEST_AWAY names by its exact word.
optional<AwayKind> kindNamed(std::string_view word) {
    for (AwayKind kind : AwayKind::allCases)
        if (kind.rawValue() == word) return kind;
    return std::nullopt;
}

}  // namespace

AwayStep::Picks AwayStep::picks(const ui::ViewState& state) { return state.get<Picks>("picks").value_or(Picks{}); }

void AwayStep::save(const ui::ViewState& state, const Picks& picks) { state.set("picks", picks); }

ui::Node AwayStep::header(const string& symbol, ui::Colour tint, const string& title, optional<string> line) {
    std::vector<ui::Node> parts{AwaySquare{symbol, tint, 44}.body(),
                                ui::Text(title).font(ui::Font::title3, ui::Weight::semibold).accessibilityHeading()};
    if (line) parts.push_back(ui::Text(*line).font(ui::Font::callout).colour(ui::Colour::secondary));
    return ui::VStack(std::move(parts)).alignment(ui::Align::center).spacing(6).frame(ui::Frame{.maxWidth = ui::infinity});
}

// The look answers later, so adopt works here with the status already known; body calls it again
// when a new one arrives.
void AwayStep::appeared(const ui::ViewState& state) const {
    model->away().look(false);
    adopt(state);
    testDrive(state);
}

// Carries the known way into the form until the user picks one, since a status that arrives late
// would otherwise move a choice already made. An off or missing status changes nothing. The host
// name is filled in only for a Cloudflare way that has an address.
void AwayStep::adopt(const ui::ViewState& state) const {
    Picks p = picks(state);
    if (p.picked) return;
    const auto& status = model->away().status();
    if (!status || status->kind == AwayKind::off) return;
    p.choice = status->kind;
    if (status->kind == AwayKind::cloudflare && status->address) p.hostname = Away::shown(*status->address);
    save(state, p);
}

void AwayStep::pick(const ui::ViewState& state, AwayKind kind) const {
    Picks p = picks(state);
    p.choice = kind;
    p.picked = true;
    save(state, p);
}

// Without the tool nothing can be set up, so only home Wi-Fi lets the user go on. Otherwise just a
// blank host name holds Cloudflare back. A malformed one such as "velto" passes here;
// AwaySetup::run refuses it, and its sentence appears on the progress screen beside the field to
// correct it.
bool AwayStep::canContinue(const Picks& p) const {
    if (!model->away().canSetUp()) return p.choice == AwayKind::off;
    return !(p.choice == AwayKind::cloudflare && blank(p.hostname));
}

void AwayStep::proceed(const ui::ViewState& state) const {
    Picks p = picks(state);
    AwaySetup& away = model->away();
    switch (p.choice.value) {
    case AwayKind::tailscale:
    case AwayKind::cloudflare:
        p.settingUp = true;
        save(state, p);
        // A wait of 0 gives the tool no time to wait for the user. A row that then needs something
        // offers its button, and answer runs the tool again with 180 seconds.
        away.run(p.choice, p.hostname, "", 0);
        return;
    case AwayKind::custom:
        p.settingUp = true;
        save(state, p);
        // The look ends later, so showStatus puts up the rows already known. It also sets the kind
        // and drops the result, which lets the look's answer replace those rows when it comes.
        away.look(true);
        away.showStatus();
        return;
    case AwayKind::off: {
        // Only a way made through the app's own setting is taken back; one made outside it stays.
        const auto& status = away.status();
        if (status && status->kind != AwayKind::off && status->source == AwaySource::setting)
            away.run(AwayKind::off, "", "", 0);
        // The step moves on without waiting for the turning off, which goes on in the model's
        // AwaySetup.
        model->stepForward();
        return;
    }
    }
}

// The page opens first, so that the user has it in front of them while the tool waits up to 180
// seconds. The run is of the kind on screen, which may differ from the pick.
void AwayStep::answer(const ui::ViewState& state, const AwayStepRow& row) const {
    if (row.open) model->services().workspace.openURL(row.open->text());
    AwaySetup& away = model->away();
    if (away.kind()) away.run(*away.kind(), picks(state).hostname, "", 180);
}

void AwayStep::retryHostname(const ui::ViewState& state) const {
    model->away().run(AwayKind::cloudflare, picks(state).hostname, "", 180);
}

// The address goes in empty, so this can't repeat a custom way; buttonBar doesn't offer it for
// one.
void AwayStep::retry(const ui::ViewState& state) const {
    Picks p = picks(state);
    AwaySetup& away = model->away();
    away.run(away.kind().value_or(p.choice), p.hostname, "", 180);
}

// From the progress screen this returns to the list within the same step, and from the list it
// leaves the step. The clearing has no effect during a run, whose rows and kind then stay.
void AwayStep::goBack(const ui::ViewState& state) const {
    Picks p = picks(state);
    if (!p.settingUp) {
        model->stepBack();
        return;
    }
    p.settingUp = false;
    save(state, p);
    model->away().clear();
}

// Works only on the test desktop and only for a word that names a kind; otherwise the step waits
// for the user as usual.
void AwayStep::testDrive(const ui::ViewState& state) const {
    const ViewServices env = model->services();
    if (!env.botDesktop) return;
    auto it = env.environment.find("VELTO_TEST_AWAY");
    if (it == env.environment.end()) return;
    std::vector<string> pieces;
    const string& value = it->second;
    const auto colon = value.find(':');
    // Splits at the first colon only and drops empty pieces: "x:y:z" gives "x" and "y:z", "x:"
    // gives just "x", and ":y" gives "y" as the kind's word.
    for (string piece : {value.substr(0, colon), colon == string::npos ? string() : value.substr(colon + 1)})
        if (!piece.empty()) pieces.push_back(std::move(piece));
    if (pieces.empty()) return;
    auto kind = kindNamed(pieces[0]);
    if (!kind) return;
    optional<string> hostname = pieces.size() > 1 ? optional<string>(pieces[1]) : std::nullopt;
    // The wait ends with the step: a step no longer on screen has nothing to drive.
    auto wait = std::make_shared<platform::TimerHandle>(
        env.clock.after(platform::Duration(3), [step = *this, state, kind = *kind, hostname] {
            // The picks are read when the timer fires, so a host name entered in those three
            // seconds is kept unless the variable gives one.
            Picks p = picks(state);
            p.choice = kind;
            p.picked = true;
            if (hostname) p.hostname = *hostname;
            save(state, p);
            step.proceed(state);
        }));
    state.set("drive", wait);
}

// Each edit starts from the picks as they are now, not from those of this draw; saving the drawn
// ones would undo a change made since.
ui::Node AwayStep::hostnameField(const ui::ViewState& state, const Picks& p, ui::Action submit) const {
    return ui::TextField(string(exampleHost), p.hostname,
                         [state](const string& text) {
                             Picks now = picks(state);
                             now.hostname = text;
                             save(state, now);
                         })
        .onSubmit(std::move(submit))
        .accessibility("Your web address");
}

ui::Node AwayStep::chooseScreen(const ui::ViewState& state, const Picks& p) const {
    const AwaySetup& away = model->away();
    // An own address is listed only when the status already names that way, as this screen has no
    // field to enter one.
    std::vector<AwayKind> options{AwayKind::tailscale, AwayKind::cloudflare};
    if (away.status() && away.status()->kind == AwayKind::custom) options.push_back(AwayKind::custom);
    options.push_back(AwayKind::off);

    std::vector<ui::Node> rows;
    for (std::size_t i = 0; i < options.size(); ++i) {
        const AwayKind kind = options[i];
        const bool chosen = kind == p.choice;
        string line(kind.line());
        // The status holds a value here, because the custom option is added only when it does.
        if (kind == AwayKind::custom && away.status()->address) line = Away::shown(*away.status()->address);
        std::vector<ui::Node> title{ui::Text(string(kind.title())).font(ui::Font::callout, ui::Weight::medium)};
        if (kind == AwayKind::tailscale)
            title.push_back(ui::Text("Best for most")
                                .font(ui::Font::caption2, ui::Weight::semibold)
                                .colour(ui::Colour::indigo)
                                .padding(ui::Insets{2, 6, 2, 6})
                                .background(ui::Capsule().fill(ui::Colour::indigo.opacity(0.15f))));
        ui::Node face =
            ui::HStack({ui::Symbol(chosen ? "inset.filled.circle" : "circle")
                            .colour(chosen ? ui::Colour::accent : ui::Colour::secondary),
                        AwaySquare{string(kind.symbol()), tintOf(kind), 24}.body(),
                        ui::VStack({ui::HStack(std::move(title)).spacing(6),
                                    ui::Text(line).font(ui::Font::caption).colour(ui::Colour::secondary)})
                            .alignment(ui::Align::leading)
                            .spacing(2),
                        ui::Spacer()})
                .spacing(10)
                .padding(ui::Insets{8, 10, 8, 10})
                .contentShape();
        // The line starts at the words: padding, two gaps before the square and after it, and the
        // 24-point square take 54 of the 70 points, which leaves 16 for the circle.
        if (i > 0) rows.push_back(ui::Divider().padding(ui::Edge::leading, 70));
        rows.push_back(ui::Button(std::move(face), [step = *this, state, kind] { step.pick(state, kind); })
                           .style(ui::ButtonStyle::of(ui::ButtonStyle::Look::plain))
                           .accessibility(string(kind.title()), chosen ? optional<string>("Selected") : std::nullopt)
                           .help(string(kind.line()))
                           .identity(string(kind.rawValue())));
    }

    std::vector<ui::Node> parts{header("globe", ui::Colour::blue, "Use it away from home",
                                       "Your phone uses home Wi-Fi first, and this when you're out."),
                                ui::VStack(std::move(rows))
                                    .spacing(0)
                                    .background(ui::RoundedRectangle(10).fill(ui::Colour::quaternaryFill.opacity(0.5f)))};
    if (p.choice == AwayKind::cloudflare) {
        parts.push_back(hostnameField(state, p, [step = *this, state] {
            // Submitting from the field doesn't pass through the Continue button, so the button's
            // rule is asked again here.
            if (step.canContinue(picks(state))) step.proceed(state);
        }));
        parts.push_back(ui::Text("A name on a domain in your Cloudflare account. Cloudflare's sign-in opens in the browser.")
                            .font(ui::Font::caption)
                            .colour(ui::Colour::secondary));
    }
    if (!away.canSetUp())
        parts.push_back(ui::Text("This copy of Connect can't set it up: it came without Velto's setup. Add a way later in "
                                 "Settings.")
                            .font(ui::Font::caption)
                            .colour(ui::Colour::orange));
    return ui::VStack(std::move(parts)).alignment(ui::Align::leading).spacing(10);
}

ui::Node AwayStep::progressScreen(const ui::ViewState& state, const Picks& p) const {
    const AwaySetup& away = model->away();
    // The kind that AwaySetup works on goes before the pick, so the title and the rows belong to
    // the same run. The pick serves while no kind is set.
    const AwayKind kind = away.kind().value_or(p.choice);
    std::vector<ui::Node> parts{
        header(string(kind.symbol()), tintOf(kind), progressTitle(kind), std::nullopt),
        ui::view(AwayRows{away.rows(), kind, away.running(),
                          [step = *this, state](const AwayStepRow& row) { step.answer(state, row); }})};
    if (showsHostnameEntry(p)) {
        // Submitting from the field keeps to the same two conditions that disable the button
        // beside it.
        auto retry = [step = *this, state] {
            if (!blank(picks(state).hostname) && !step.model->away().running()) step.retryHostname(state);
        };
        parts.push_back(ui::HStack({hostnameField(state, p, retry),
                                    ui::view(SmallButton{"Try Again", false, [step = *this, state] { step.retryHostname(state); }})
                                        .disabled(blank(p.hostname) || away.running())})
                            .spacing(8));
    }
    if (away.result())
        parts.push_back(ui::Text(*away.result())
                            .font(ui::Font::callout)
                            .colour(away.worked() ? ui::Colour::secondary : ui::Colour::orange));
    return ui::VStack(std::move(parts)).alignment(ui::Align::leading).spacing(10);
}

// The field shows when a row asks for a host name, even during a run, and for a Cloudflare way
// that isn't running and hasn't worked. The second case covers a name refused before the tool
// started, where no row may ask for it.
bool AwayStep::showsHostnameEntry(const Picks& p) const {
    const AwaySetup& away = model->away();
    const AwayKind kind = away.kind().value_or(p.choice);
    const bool asksHostname = std::any_of(away.rows().begin(), away.rows().end(),
                                          [](const AwayStepRow& r) { return r.need == "hostname"; });
    return asksHostname || (kind == AwayKind::cloudflare && !away.running() && !away.worked());
}

ui::Node AwayStep::buttonBar(const ui::ViewState& state, const Picks& p) const {
    const AwaySetup& away = model->away();
    AwayModel* m = model;
    std::vector<ui::Node> bar{ui::view(SmallButton{"Back", false, [step = *this, state] { step.goBack(state); }}),
                              ui::Spacer()};
    if (!p.settingUp) {
        bar.push_back(ui::view(MainButton{"Continue", [step = *this, state] { step.proceed(state); }, false})
                          .disabled(!canContinue(p)));
    } else {
        // Beside the host name of a Cloudflare run, the entry's Try Again makes the same run: one is enough.
        const bool entryRetries = away.kind() == AwayKind::cloudflare && showsHostnameEntry(p);
        // Offered only after a run that has ended without success, and not for a custom way, which
        // retry has no address for.
        if (!away.running() && !away.worked() && away.kind() && *away.kind() != AwayKind::custom && !entryRetries)
            bar.push_back(ui::view(SmallButton{"Try Again", false, [step = *this, state] { step.retry(state); }}));
        // Later stays usable during a run, while Continue waits for its end. Both only move the
        // model on and leave the run alone.
        bar.push_back(ui::view(SmallButton{"Later", false, [m] { m->stepForward(); }}));
        bar.push_back(ui::view(MainButton{"Continue", [m] { m->stepForward(); }, false}).disabled(away.running()));
    }
    return ui::HStack(std::move(bar)).spacing(8);
}

// The first draw notes the status and starts the look; later draws call adopt only when the status
// differs from the noted one. A change from no status to a known one counts, and so does one that
// changes only a check.
ui::Node AwayStep::body(ui::ViewState& state) const {
    if (!state.get<bool>("shown")) {
        state.set("shown", true);
        state.set("seen", model->away().status());
        appeared(state);
    } else if (auto seen = state.get<optional<AwayStatus>>("seen"); !seen || *seen != model->away().status()) {
        state.set("seen", model->away().status());
        adopt(state);
    }
    // Read after appeared and adopt, which may have saved new picks, so that this draw already
    // shows them.
    const Picks p = picks(state);
    return ui::VStack({p.settingUp ? progressScreen(state, p) : chooseScreen(state, p),
                       buttonBar(state, p).padding(ui::Edge::top, 4)})
        .alignment(ui::Align::leading)
        .spacing(10);
}

}  // namespace velto::connect
