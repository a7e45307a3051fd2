#include "VeltoConnect/app/ConnectScenes.h"

#include <cmath>

#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <unicode/calendar.h>

#include "Platform/foundation/BundleFacts.h"
#include "VeltoConnect/away/AwayPane.h"
#include "VeltoConnect/away/AwayPanelRow.h"
#include "VeltoConnect/away/AwayStep.h"
#include "VeltoConnect/look/Buttons.h"
#include "VeltoConnect/app/ConnectModel.h"
#include "VeltoConnect/look/CopiedMark.h"
#include "VeltoConnect/home/ConnectKept.h"
#include "VeltoConnect/home/JoinCodeBlock.h"
#include "VeltoConnect/app/MenuBarLabel.h"
#include "VeltoConnect/providers/ProviderLogo.h"
#include "VeltoConnect/panel/ProvidersScreen.h"
#include "VeltoConnect/providers/SignInCard.h"
#include "VeltoConnect/home/WelcomeView.h"
#include "VeltoKit/discovery/AvahiBrowser.h"
#include "VeltoKit/updater/UpdateSettings.h"

namespace velto::connect {

namespace {

// Ends when the alert is answered or the task is cancelled; sleeps without waking the loop meanwhile.
asio::awaitable<void> untilAnswered(std::shared_ptr<ConnectScenes::Alert> alert) {
    auto timer = std::make_shared<asio::steady_timer>(co_await asio::this_coro::executor, asio::steady_timer::time_point::max());
    alert->answered.push_back([weak = std::weak_ptr<asio::steady_timer>(timer)] {
        if (auto t = weak.lock()) t->cancel();
    });
    while (!alert->chosen) {
        std::error_code ended;
        co_await timer->async_wait(asio::redirect_error(asio::use_awaitable, ended));
        if ((co_await asio::this_coro::cancellation_state).cancelled() != asio::cancellation_type::none) co_return;
    }
}

// Made once: making a calendar reads the time zone's data, too much to do each second.
const icu::Calendar* sharedCalendar() {
    static const std::unique_ptr<icu::Calendar> calendar = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Calendar> made(icu::Calendar::createInstance(status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return calendar.get();
}

std::vector<UsageRow> limitsAt(const ConnectModel& model, platform::Date now) {
    const icu::Calendar* calendar = sharedCalendar();
    if (!model.usage() || !calendar) return {};
    return usageRows(model.usage(), now, *calendar, icu::Locale::getDefault());
}

// The last backup's words as the backup block says them at `now` ("today at …").
std::string backupWordsAt(ConnectModel& model, platform::Date now) {
    const icu::Calendar* calendar = sharedCalendar();
    const auto& at = model.kept().facts().backupAt;
    if (!at || !calendar) return {};
    return ConnectKept::dayAndTime(*at, now, *calendar, icu::Locale::getDefault());
}

double minuteOf(platform::Date d) { return std::floor(d.unixSeconds() / 60); }

// The panel's words as they show: the sentence under the name reads on screen only while it needs the
// user and isn't online (elsewhere it is the status row's help text, read again when the pointer comes).
Panel shownWords(const ConnectModel& model, platform::Date now) {
    Panel panel = model.panel(now);
    const bool lineShown = model.firstRun() || (healthStatus(panel.health, model.needsAttention()).word == "Needs attention" &&
                                                panel.health != Health::online);
    if (!lineShown) panel.line.clear();
    return panel;
}

}  // namespace

void ConnectScenes::Alert::answer(int button) {
    if (chosen) return;
    chosen = button;
    for (auto& told : std::exchange(answered, {}))
        if (told) told();
}

ConnectScenes::ConnectScenes(ConnectModel& model, ImageBook& images)
    : model_(model),
      images_(images),
      refresh_(std::make_unique<ProvidersRefresh>(model)),
      viewClock_(std::make_unique<ViewClock>(model.environment().clock, [this] {
          if (redraw) redraw();
      })) {}

ConnectScenes::~ConnectScenes() = default;

PanelHost ConnectScenes::host(platform::Date now) {
    ConnectModel* m = &model_;
    PanelHost h;
    h.now = now;
    h.present = alerts();
    h.quit = [this] {
        if (quit) quit();
    };
    h.joinCode = [this, m] {
        joinShown_ = true;
        if (!join_) {
            join_ = std::make_unique<JoinCodeBlock>(m->environment().loop, m->environment().clock,
                                                    kit::AvahiBrowser::maker(), [m] { m->lookSoon(); }, m->folder());
            join_->onChange([this] {
                if (redraw) redraw();
            });
        }
        join_->watch();
        return join_->body();
    };
    h.providersScreen = [this, m] {
        providersShown_ = true;
        Panel panel = m->panel(m->environment().clock.now());
        refresh_->show(panel);
        std::optional<std::string> trouble = m->jobsTrouble();
        // Nothing ever wrote the state and no job was started to: the search would wait for good.
        if (!trouble && (panel.health == Health::notSetUp || panel.health == Health::notRunning))
            trouble = noJobStarted(m->agents());
        return ui::view(ProvidersScreen{std::move(panel), m, &images_, std::move(trouble)});
    };
    h.limits = [this, now] {
        limitsShown_ = true;
        if (limitsDue(now) || model_.usage() != limitsOf_) wordLimits(now);
        return shownLimits_;
    };
    h.backupShown = [this] { backupShown_ = true; };
    h.awayStep = [m] { return ui::view(AwayStep{m}); };
    h.awayRow = [m] { return ui::view(AwayPanelRow{m}); };
    h.signInCard = [m](const BotLine& line) {
        auto session = m->signIn().session(line.id);
        if (!session) return ui::Empty();
        SignInActions actions{[m](const std::string& bot) { m->cancelSignIn(bot); },
                              [m](const SetupStep& step, const std::string& bot) { m->signInInTerminal(step, bot); },
                              [m](const std::string& code, const std::string& bot) { return m->sendSignInCode(code, bot); }};
        const ConnectEnvironment& env = m->environment();
        return ui::view(SignInCard{*session, line.step, std::move(actions), &env.workspace, &env.clipboard, &env.clock});
    };
    // The running program's version doesn't change while it runs: its bundle's facts are read once, not
    // with every drawing.
    if (!version_) version_ = kit::InstalledVersion::of(platform::BundleFacts::at(platform::mainBundlePath()));
    h.version = *version_;
    h.alertShown = [this] { return bringAlertForward(); };
    return h;
}

ui::Node ConnectScenes::panel() {
    // The parts the last drawing didn't place stop their work.
    if (!joinShown_ && join_) join_->stopWatching();
    if (!providersShown_) refresh_->hide();
    joinShown_ = providersShown_ = limitsShown_ = backupShown_ = false;

    const platform::Date now = model_.environment().clock.now();
    std::vector<ui::Node> items;
    items.push_back(ui::view(MenuBarLabel::of(model_)).padding(ui::Insets{.top = 8, .leading = 16, .bottom = 4, .trailing = 16}));
    items.push_back(ui::Divider());
    // Named, so that the body's folds, heights and typed text stay its own when an alert comes above it.
    if (alert_ && !alert_->chosen) items.push_back(alertBlock().identity("alert"));
    items.push_back(ui::view(ConnectPanel{&model_, host(now)}).identity("body"));
    return placed(ui::VStack(std::move(items)).spacing(0).alignment(ui::Align::leading));
}

ui::Node ConnectScenes::placed(ui::Node root) const {
    const ConnectEnvironment& env = model_.environment();
    return std::move(root)
        .environmentValue(viewClock, static_cast<platform::Clock*>(viewClock_.get()))
        .environmentValue(viewBoard, &env.clipboard)
        .environmentValue(visibleScreenHeight, screenHeight ? screenHeight() : std::nullopt);
}

ui::Node ConnectScenes::alertBlock() const {
    std::vector<ui::Node> buttons;
    const std::size_t count = alert_->buttons.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Return takes the first, the one the alert offers; Escape the last, the one that changes nothing,
        // which is the first too when it is the only one (else Escape would close the panel over it).
        const ui::KeyShortcut key = i == 0 ? ui::KeyShortcut::defaultAction
                                    : i + 1 == count ? ui::KeyShortcut::cancelAction
                                                     : ui::KeyShortcut::none;
        const ui::ButtonRole role = count == 1 ? ui::ButtonRole::cancel : ui::ButtonRole::none;
        buttons.push_back(ui::view(SmallButton{alert_->buttons[i], i == 0,
                                               [alert = alert_, i, redraw = redraw] {
                                                   if (alert->chosen) return;
                                                   alert->answer(static_cast<int>(i));
                                                   if (redraw) redraw();
                                               },
                                               std::nullopt, key, role}));
    }
    return ui::VStack({ui::Text(alert_->title).font(ui::Font::headline),
                       ui::Text(alert_->body).font(ui::Font::callout).colour(ui::Colour::secondary),
                       ui::HStack(std::move(buttons)).spacing(8)})
        .spacing(6)
        .alignment(ui::Align::leading)
        .padding(16)
        .frame(ui::Frame{.maxWidth = ui::infinity, .alignment = ui::Align::leading});
}

kit::UpdateCheckAlert::Show ConnectScenes::alerts() {
    return [this](const std::string& title, const std::string& body,
                  const std::vector<std::string>& buttons) -> asio::awaitable<int> {
        // One at a time: a later alert waits for the answer to the one on screen.
        while (alert_ && !alert_->chosen) {
            co_await untilAnswered(alert_);
            if ((co_await asio::this_coro::cancellation_state).cancelled() != asio::cancellation_type::none) co_return 0;
        }
        auto alert = std::make_shared<Alert>(Alert{title, body, buttons, std::nullopt, {}});
        alert_ = alert;
        if (redraw) redraw();
        bringAlertForward();
        co_await untilAnswered(alert);
        if (alert_ == alert) alert_.reset();
        if (redraw) redraw();
        // An alert that went unanswered counts as its last button, the one that changes nothing.
        const int last = alert->buttons.empty() ? 0 : static_cast<int>(alert->buttons.size()) - 1;
        co_return alert->chosen.value_or(last);
    };
}

bool ConnectScenes::bringAlertForward() {
    if (!alert_ || alert_->chosen) return false;
    if (panelOpen && panelOpen()) return true;
    if (model_.openScene) model_.openScene("panel");
    return true;
}

ui::Node ConnectScenes::away() const { return placed(ui::view(AwayPane{&model_})); }

ui::Node ConnectScenes::welcome() const {
    ConnectModel* m = &model_;
    return placed(ui::view(WelcomeView{&m->home(),
                                       [m] {
                                           if (m->closeScene) m->closeScene("welcome");
                                       },
                                       &m->environment().workspace, m->desktop().tray, m->jobsTrouble()}));
}

std::string ConnectScenes::welcomeTitle() const {
    return WelcomeView{&model_.home(), {}, &model_.environment().workspace, model_.desktop().tray, model_.jobsTrouble()}.title();
}

std::string ConnectScenes::panelTitle() const { return MenuBarLabel::of(model_).windowTitle(); }

void ConnectScenes::panelShown() {
    model_.panelAppeared();
    const platform::Date now = model_.environment().clock.now();
    shownPanel_ = shownWords(model_, now);
    tick_ = model_.environment().clock.after(tickEvery, [this] { tick(); });
}

// The words that follow the clock ("Last heard…", a code's countdown, the limits' resets) are worked out
// each second; the panel is drawn again only when they read differently.
void ConnectScenes::tick() {
    tick_.release();
    const platform::Date now = model_.environment().clock.now();
    Panel panel = shownWords(model_, now);
    bool changed = panel != shownPanel_;
    // The limits' words move by the minute at most, or when a window resets: worked out only then, and
    // only while the panel shows them.
    if (limitsShown_ && limitsDue(now)) {
        const std::vector<UsageRow> before = shownLimits_;
        wordLimits(now);
        changed = changed || shownLimits_ != before;
    }
    // The last backup's words move on with the day: looked at once a minute while they show.
    if (backupShown_ && (!backupAsOf_ || minuteOf(now) != minuteOf(*backupAsOf_) || now < *backupAsOf_)) {
        std::string words = backupWordsAt(model_, now);
        changed = changed || (backupWords_ && words != *backupWords_);
        backupWords_ = std::move(words);
        backupAsOf_ = now;
    }
    if (changed) {
        shownPanel_ = std::move(panel);
        if (redraw) redraw();
    }
    tick_ = model_.environment().clock.after(tickEvery, [this] { tick(); });
}

void ConnectScenes::wordLimits(platform::Date now) {
    shownLimits_ = limitsAt(model_, now);
    limitsAsOf_ = now;
    limitsOf_ = model_.usage();
}

bool ConnectScenes::limitsDue(platform::Date now) const {
    if (!limitsAsOf_) return true;
    if (minuteOf(now) != minuteOf(*limitsAsOf_) || now < *limitsAsOf_) return true;
    if (const auto& usage = model_.usage())
        for (const auto& account : usage->accounts)
            for (const auto& limit : account.limits)
                if (const auto& reset = limit.resetsAt; reset && *limitsAsOf_ < *reset && *reset <= now) return true;
    return false;
}

void ConnectScenes::panelClosed() {
    tick_.cancel();
    shownPanel_.reset();
    limitsAsOf_.reset();
    backupWords_.reset();
    backupAsOf_.reset();
    if (join_) join_->stopWatching();
    refresh_->hide();
}

void ConnectScenes::becameActive() { refresh_->becameActive(); }

}  // namespace velto::connect
