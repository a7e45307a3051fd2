/*
 * Draws the application's panel from the model: a header, a middle part and a footer in one
 * column. ConnectPanel::body takes a Panel and a status word for the host's time and passes them
 * down, so the parts of one drawing agree. While the model has a first-run step the middle is the
 * first-run screen; otherwise it is MainBody, which ends in the folding MoreBlock. Presses go back
 * through closures that hold a plain pointer to the model, so the model must outlive the views.
 * The PanelHost brings the time and the views and callbacks that the model doesn't supply.
 */
#include "VeltoConnect/app/ConnectPanel.h"

#include <algorithm>

#include <unicode/calendar.h>

#include "VeltoConnect/app/ConnectModel.h"
#include "VeltoConnect/home/BackupBlock.h"
#include "VeltoConnect/home/JoinCodeBlock.h"
#include "VeltoConnect/home/WelcomeView.h"
#include "VeltoConnect/look/Buttons.h"
#include "VeltoConnect/look/CappedScroll.h"
#include "VeltoConnect/look/ConnectTheme.h"
#include "VeltoConnect/look/Dot.h"
#include "VeltoConnect/look/FoldBlock.h"
#include "VeltoConnect/panel/CodeBlock.h"
#include "VeltoConnect/panel/FirstRunBody.h"
#include "VeltoConnect/panel/Footer.h"
#include "VeltoConnect/panel/LimitsRows.h"
#include "VeltoConnect/panel/Notes.h"
#include "VeltoConnect/panel/ShareRows.h"
#include "VeltoConnect/updates/UpdatesBlock.h"

namespace velto::connect {

namespace {

// Gives the tallest the scrolling middle may be. `tall` wins over everything, and an unknown
// screen height gives `most`. Otherwise the margin comes off the height, the result is cut to
// `most` and then raised to at least 160. With margin 200 and most 420, a height of 900 gives 420,
// 500 gives 300, and 300 gives 160, because the floor is applied last.
float capFor(std::optional<float> visibleHeight, bool tall, float margin, float most) {
    if (tall) return 1600;
    if (!visibleHeight) return most;
    return std::max(160.0f, std::min(*visibleHeight - margin, most));
}

}  // namespace

// The full 420 is reached once the visible height is 620 or more.
float PanelCaps::main(std::optional<float> visibleHeight, bool tall) { return capFor(visibleHeight, tall, 200, 420); }

// Takes a larger margin than main() and allows a taller middle: the full 480 needs a visible
// height of 740, and a height of 700 gives 440.
float PanelCaps::firstRun(std::optional<float> visibleHeight, bool tall) { return capFor(visibleHeight, tall, 260, 480); }

// The dot and the word share one row, and `heard` is the help on that row only. For accessibility
// the header is a single element labelled with the name and the status word, so the tone of the
// dot is never the only sign of the state.
ui::Node Header::body() const {
    return ui::VStack({ui::Text(name).font(ui::Font::headline).lineLimit(1),
                       ui::HStack({ui::view(Dot{status.tone, 7}),
                                   ui::Text(status.word).font(ui::Font::subheadline).colour(ui::Colour::secondary)})
                           .spacing(6)
                           .help(heard)})
        .spacing(2)
        .alignment(ui::Align::leading)
        .frame(ui::Frame{.maxWidth = ui::infinity, .alignment = ui::Align::leading})
        .accessibilityCombine()
        .accessibility(name + ", " + status.word);
}

// `loud` changes only the colour of the text, and the third line is there only when `ago` has a
// value. The lines are combined into one accessibility element, so they are met as one message.
ui::Node TroubleBlock::body() const {
    std::vector<ui::Node> lines{
        ui::Text("Last trouble").font(ui::Font::subheadline, ui::Weight::semibold).colour(ui::Colour::secondary),
        ui::Text(trouble.text).font(ui::Font::callout).colour(trouble.loud ? ui::Colour::primary : ui::Colour::secondary)};
    if (trouble.ago) lines.push_back(ui::Text(*trouble.ago).font(ui::Font::subheadline).colour(ui::Colour::tertiary));
    return ui::VStack(std::move(lines))
        .spacing(2)
        .alignment(ui::Align::leading)
        .frame(ui::Frame{.maxWidth = ui::infinity, .alignment = ui::Align::leading})
        .accessibilityCombine();
}

namespace {

// ICU gives null when it can't make a calendar, so the result may be empty; limitRows tests for
// that before it uses the pointer.
std::shared_ptr<const icu::Calendar> userCalendar() {
    UErrorCode status = U_ZERO_ERROR;
    std::shared_ptr<const icu::Calendar> calendar(icu::Calendar::createInstance(status));
    return calendar;
}

// Shared by MainBody and MoreBlock, so that the block is built the same way in whichever of the
// two places it shows. It points into the model and copies only the time and the version from the
// host.
UpdatesBlock updatesBlock(ConnectModel& model, const PanelHost& host) {
    return UpdatesBlock{&model.updates(), &model.home(), &model.kept(), model.backupsApply(), [m = &model] { m->goBack(); },
                        &model.environment().loop, host.now, host.version};
}

Notes notesOf(ConnectModel& model) {
    NotesFacts facts{model.loginNeedsApplications(), model.home().mustMove(), model.jobsTrouble(), model.copyNotice(),
                     model.healNote(), model.saveFailed(), model.desktop()};
    return Notes{facts,
                 [m = &model] {
                     // The notice leaves the panel before anything else happens; a second press finds none.
                     auto notice = m->copyNotice();
                     if (!notice) return;
                     // `notice` is a copy, since `auto` drops the reference that copyNotice()
                     // returns. Clearing the model's notice here therefore leaves the one passed
                     // on below intact.
                     m->setCopyNotice(std::nullopt);
                     m->takeJobsOver(*notice);
                 },
                 &model.environment().workspace};
}

const ui::Frame fill{.maxWidth = ui::infinity, .alignment = ui::Align::leading};

// The limit rows are worded only where they show, in the open "More": their date words cost more than
// the rest of a drawing.
std::vector<UsageRow> limitRows(const ConnectModel& model, platform::Date now) {
    // Without a calendar there are no rows, and the caller treats that like a usage file with
    // nothing to show.
    auto calendar = userCalendar();
    return calendar ? usageRows(model.usage(), now, *calendar, icu::Locale::getDefault()) : std::vector<UsageRow>{};
}

}  // namespace

// Binds the provider rows' buttons to the model. The closures capture the model pointer by value
// and nothing of `host`, whose sign-in card is copied, so the result may outlive the `host`
// reference but not the model.
ProviderActions providerActions(ConnectModel& model, const PanelHost& host) {
    ConnectModel* m = &model;
    ProviderActions a;
    a.runStep = [m](const SetupStep& step, const std::string& bot) { m->runStep(step, bot); };
    a.skip = [m](const std::string& bot) { m->skipStep(bot); };
    a.unskip = [m](const std::string& bot) { m->unskipStep(bot); };
    a.askRecheck = [m] { m->askRecheck(); };
    a.setShared = [m](const std::string& bot, bool on) { m->setShared(bot, on); };
    a.useComputersCopy = [m](const std::string& bot) {
        // The recheck is handed to pick() as a callback instead of being called on the next line,
        // so pick() decides when it runs.
        m->providers().pick(ProviderChoice::computer, bot, [m] { m->askRecheck(); });
    };
    a.signInCard = host.signInCard;
    return a;
}

// The items are built inside the closure that FoldBlock is given, not while this body runs. The
// closure copies the panel and the host, so it can run after this MoreBlock is gone, but it asks
// the model afresh for what it reads there, such as the backup and update state.
ui::Node MoreBlock::body() const {
    return ui::view(FoldBlock{"More", "", Tone::faint, false, [panel = panel, m = model, host = host] {
                                  std::vector<ui::Node> items;
                                  // Rows from the host, when it has that callback, replace the
                                  // model's own completely, even if they come back empty.
                                  const std::vector<UsageRow> limits = host.limits ? host.limits() : limitRows(*m, host.now);
                                  if (panel.trouble) items.push_back(ui::view(TroubleBlock{*panel.trouble}).identity("trouble"));
                                  if (!panel.shares.empty())
                                      items.push_back(ui::view(ShareRows{panel.shares, [m](const std::string& id, bool on) {
                                                                             m->setShared(id, on);
                                                                         }}).identity("shares"));
                                  if (!limits.empty())
                                      items.push_back(ui::VStack({ui::Text("Plan limits")
                                                                      .font(ui::Font::subheadline, ui::Weight::semibold)
                                                                      .colour(ui::Colour::secondary),
                                                                  ui::view(LimitsRows{limits})})
                                                          .spacing(6)
                                                          .alignment(ui::Align::leading)
                                                          .identity("limits"));
                                  else if (m->usageUnreadable())
                                      // The limits don't vanish without a word.
                                      items.push_back(ui::VStack({ui::Text("Plan limits")
                                                                      .font(ui::Font::subheadline, ui::Weight::semibold)
                                                                      .colour(ui::Colour::secondary),
                                                                  ui::Text(std::string(usageUnreadableWords))
                                                                      .font(ui::Font::callout)
                                                                      .colour(ui::Colour::secondary)
                                                                      .frame(fill)})
                                                          .spacing(6)
                                                          .alignment(ui::Align::leading)
                                                          .identity("limits"));
                                  // Needs the hub on this computer, an away set-up that can be
                                  // done and a host that has the row; the last test also keeps an
                                  // unset callback from being called.
                                  if (m->hubHere() && m->away().canSetUp() && host.awayRow)
                                      items.push_back(host.awayRow().identity("away"));
                                  if (m->backupsApply()) {
                                      // Told each time the items are built with backups applying,
                                      // not just the first time, so the callback must bear being
                                      // repeated.
                                      if (host.backupShown) host.backupShown();
                                      items.push_back(ui::view(BackupBlock{&m->kept(),
                                                                           m->home().busy().has_value() || m->updates().updater().busy(),
                                                                           [m] { m->backUp(); }, host.now, userCalendar(),
                                                                           icu::Locale::getDefault(), m->environment().home.string(),
                                                                           &m->environment().workspace})
                                                          .identity("backup"));
                                  }
                                  // The opposite of the test in MainBody, so the block belongs to
                                  // one place at a time. Both places use the identity "updates";
                                  // keep the two the same, or the view can't be followed when it
                                  // moves.
                                  if (!m->updates().inMainBody())
                                      items.push_back(ui::view(updatesBlock(*m, host)).identity("updates").revealWhenMoved());
                                  // Only a note with `ok` set is shown here. notesOf() passes the
                                  // same note on whatever its `ok` says.
                                  if (m->healNote() && m->healNote()->ok)
                                      items.push_back(ui::view(HealNoteView{*m->healNote()}).identity("heal"));
                                  return items;
                              }});
}

// Builds two stacks: `one` holds what needs the user and is inset by 8 at the sides, `two` holds
// the provider rows and "More" without that inset. The order of the push_back calls is the order
// on screen.
ui::Node MainBody::body() const {
    ConnectModel& m = *model;
    std::vector<ui::Node> one;
    // Compares the displayed word itself, so a change to that wording in healthStatus() has to be
    // made here too. The model's own needs also go into that word, so the health is tested as
    // well: while it is online, the connection line is left out.
    if (status.word == "Needs attention" && panel.health != Health::online)
        one.push_back(ui::Text(panel.line).font(ui::Font::callout).colour(ui::Colour::secondary).frame(fill));
    for (auto& note : notesOf(m).items()) one.push_back(std::move(note));
    if (panel.code) {
        auto news = JoinNews::inFolder(m.folder());
        // Read from the folder at each drawing that has a code. Only news that names a hub brings
        // up the code, with typing one folded away beneath it; without such news the typing view
        // stands in the open instead.
        if (news && !news->hub.empty()) {
            one.push_back(ui::view(CodeBlock{*panel.code}).identity("code"));
            // The -8 at each side cancels the stack's inset of 8, so this fold lines up with
            // "More" in the second stack.
            one.push_back(ui::view(FoldBlock{"Type a code instead", "", Tone::faint, false, [join = host.joinCode] {
                                                 return std::vector<ui::Node>{join ? join() : ui::Empty()};
                                             }})
                              .padding(ui::Insets{.top = 0, .leading = -8, .bottom = 0, .trailing = -8})
                              .identity("type-code"));
        } else {
            one.push_back((host.joinCode ? host.joinCode() : ui::Empty()).identity("join"));
        }
    }
    HomeSetup& home = m.home();
    // One branch of this chain is taken per drawing. Being busy or having to move shows the
    // choices even while online, whereas merely being able to add a hub here shows them only while
    // not online.
    if ((home.canAddHere() && panel.health != Health::online) || home.busy() || home.mustMove())
        one.push_back(ui::view(SetupChoices{&home, false, &m.environment().workspace}).identity("setup"));
    else if (panel.health == Health::notSetUp && home.installed() == HomeInstall::none && !home.launcher())
        // Nothing here and nothing to set it up with: say so, or "Not set up" is all a person sees.
        one.push_back(ui::Text(std::string(HomeSetup::noTool))
                          .font(ui::Font::callout)
                          .colour(ui::Colour::secondary)
                          .frame(fill)
                          .identity("no-tool"));
    else
        one.push_back(ui::view(SetupResultBlock{&home, m.jobsTrouble().has_value()}).identity("result"));
    // A check that finds news moves the block up out of "More": the view goes with it.
    if (m.updates().inMainBody()) one.push_back(ui::view(updatesBlock(m, host)).identity("updates").revealWhenMoved());
    // Both tests matter: the address is dereferenced below for the closure and for the failure
    // words. The closure keeps its own copy of it, so a press doesn't depend on this panel still
    // existing.
    if (panel.health == Health::online && panel.hub)
        one.push_back(ui::view(OpeningButton{"Open Velto",
                                             [ws = &m.environment().workspace, hub = *panel.hub](std::function<void(bool)> told) {
                                                 ws->openURL(hub, std::move(told));
                                             },
                                             "Couldn't open Velto in a browser. Its address is " + *panel.hub + "."})
                          .identity("open"));

    std::vector<ui::Node> two;
    if (!panel.bots.empty())
        two.push_back(ui::view(BotsBlock{panel, providerActions(m, host), m.failedStep(), m.failedBot()}).identity("providers"));
    two.push_back(ui::view(MoreBlock{panel, model, host}).identity("more"));

    return ui::VStack({ui::VStack(std::move(one)).spacing(10).alignment(ui::Align::leading).padding(ui::edges::horizontal, 8),
                       ui::VStack(std::move(two)).spacing(0).alignment(ui::Align::leading)})
        .spacing(10)
        .alignment(ui::Align::leading)
        .padding(ui::Edge::bottom, 4);
}

// The panel is made first because the status word is derived from its health together with the
// model's own needs.
ui::Node ConnectPanel::body(ui::ViewState& state) const {
    ConnectModel& m = *model;
    const platform::Date now = host.now;
    Panel panel = m.panel(now);
    StatusWord status = healthStatus(panel.health, m.needsAttention());
    const auto visible = state.environment().get(visibleScreenHeight);
    const auto tallGiven = state.environment().get(tallPanelOverride);
    // An override that is present decides even when it is false; tallPanel() is asked only when
    // there is none.
    const bool tall = tallGiven ? *tallGiven : tallPanel();

    ui::Node header = ui::view(Header{panel.name, status, panel.line})
                          .padding(ui::Insets{.top = 0, .leading = 8, .bottom = 10, .trailing = 8});
    ui::Node middle = ui::Empty();
    // The step is copied out for this drawing. Once the model has none, the next drawing takes the
    // other branch and shows the main body.
    if (auto step = m.firstRun()) {
        FirstRunBody first{*step,
                           panel,
                           &m.home(),
                           m.folder(),
                           LaunchBlock{m.launch(), m.launchFailed(), m.loginNeedsApplications(), m.jobsTrouble(),
                                       [mm = &m](bool on) {
                                           mm->switchLoginItem(on);
                                       },
                                       &m.environment().workspace, m.desktop()},
                           [mm = &m] { mm->stepForward(); },
                           [mm = &m] {
                               // Looks at the model at the moment of the press, not at the step
                               // this drawing was made with, so nothing is written if the first
                               // run has already ended.
                               if (mm->firstRun()) mm->setFirstRun(std::nullopt);
                           },
                           host.providersScreen,
                           host.awayStep,
                           host.joinCode};
        middle = ui::view(CappedScroll{PanelCaps::firstRun(visible, tall), [first] { return ui::view(first); }})
                     .padding(ui::edges::horizontal, 8)
                     .identity("first-run");
    } else {
        // The closure holds a MainBody with its own panel and status, the same values the header
        // was given, so the two can't disagree.
        middle = ui::view(CappedScroll{PanelCaps::main(visible, tall),
                                       [body = MainBody{panel, status, model, host}] { return ui::view(body); }})
                     .identity("main");
    }
    // Header and footer stand outside the capped scroll, so they stay in place while the middle
    // scrolls.
    ui::Node footer = ui::view(Footer{&m.updates(), &m.home(), &m.environment().loop, &m.environment().clock, host.present, host.quit,
                                      host.alertShown});
    return ui::VStack({std::move(header), std::move(middle), std::move(footer)})
        .spacing(0)
        .alignment(ui::Align::leading)
        .padding(ui::Insets{.top = 10, .leading = 8, .bottom = 10, .trailing = 8})
        .frame(ui::Frame{.width = 320, .alignment = ui::Align::leading})
        .font(ui::Font::body);
}

}  // namespace velto::connect
