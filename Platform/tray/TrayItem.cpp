/*
 * Puts a StatusNotifierItem on the session bus through a chain of asynchronous calls: start asks
 * for a bus name, its answer leads to the registration, and an accepted registration leads to
 * asking whether a host is there. Only that last answer makes the state shown; a failure on the
 * way makes it noHost. The chain has one open call at a time, held in pending and bounded by
 * answerTimer. Signals from the bus re-enter the chain at the registration or at the host
 * question. State changes and clicks reach the application in tasks posted to the loop, not from
 * inside bus callbacks.
 */
#include "Platform/tray/TrayItem.h"

#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string_view>

#include "Platform/bus/BusConnection.h"

namespace velto::platform {

namespace {

constexpr const char* itemPath = "/StatusNotifierItem";
constexpr const char* itemInterface = "org.kde.StatusNotifierItem";
constexpr const char* watcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* watcherPath = "/StatusNotifierWatcher";
constexpr const char* watcherInterface = "org.kde.StatusNotifierWatcher";

constexpr const char* watcherOwnerRule =
    "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
    "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='org.kde.StatusNotifierWatcher'";
// The member is left out so that one rule takes both StatusNotifierHostRegistered and ...Unregistered.
constexpr const char* watcherSignalRule =
    "type='signal',path='/StatusNotifierWatcher',interface='org.kde.StatusNotifierWatcher'";
// Any name leaving the bus: some watchers forget a host that leaves without saying so, and a host's
// name can be anything.
constexpr const char* nameGoneRule =
    "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
    "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg2=''";

std::atomic<unsigned> itemsMade{0};

// Pauses before trying a refused registration again: a watcher still making its object is ready within
// the first, and one that refuses for good is left alone after the last until a tray host comes.
constexpr int refusedPauses[] = {1, 2, 4, 8, 16};

// The pointers lead into the caller's vector, so the result must not outlive that vector or a
// change to it.
std::vector<const TrayPixmap*> shownPixmaps(const std::vector<TrayPixmap>& icon) {
    std::vector<const TrayPixmap*> out;
    for (const auto& p : icon)
        if (p.valid()) out.push_back(&p);
    return out;
}

// Compares what hosts would be sent: order counts but invalid pixmaps don't, so one valid pixmap
// followed by an invalid one equals the valid one alone, and show sends no NewIcon.
bool sameIcon(const std::vector<TrayPixmap>& a, const std::vector<TrayPixmap>& b) {
    auto x = shownPixmaps(a);
    auto y = shownPixmaps(b);
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (!(*x[i] == *y[i])) return false;
    return true;
}

// Writes an array of (width, height, bytes) structures. Once a step fails, r stays negative and
// the later ones are skipped, so the caller gets the first error. An empty list still makes a
// complete, empty array, which the ToolTip property relies on.
int appendPixmaps(sd_bus_message* m, const std::vector<TrayPixmap>& icon) {
    int r = sd_bus_message_open_container(m, 'a', "(iiay)");
    for (const TrayPixmap* p : shownPixmaps(icon)) {
        if (r >= 0) r = sd_bus_message_open_container(m, 'r', "iiay");
        if (r >= 0) r = sd_bus_message_append(m, "ii", p->width, p->height);
        auto bytes = p->networkBytes();
        // sd-bus copies the array into the message, so bytes may end with this turn of the loop.
        if (r >= 0) r = sd_bus_message_append_array(m, 'y', bytes.data(), bytes.size());
        if (r >= 0) r = sd_bus_message_close_container(m);
    }
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
}

}  // namespace

std::string_view trayStatusName(TrayStatus status) {
    switch (status) {
        case TrayStatus::passive: return "Passive";
        case TrayStatus::active: return "Active";
        case TrayStatus::needsAttention: return "NeedsAttention";
    }
    // Reached only when status holds a value outside the enum.
    return "Active";
}

// Lives in a shared_ptr because loop tasks and timers hold it weakly and do nothing once it is
// gone. Bus callbacks get a bare this instead, so leave must drop the connection before the object
// ends.
struct TrayItem::Impl : std::enable_shared_from_this<TrayItem::Impl> {
    Impl(MainLoop& l, Clock& c, TrayItemOptions o) : loop(l), clock(c), options(std::move(o)) {}

    ~Impl() { leave(); }

    // May run more than once: TrayItem's destructor calls it, and then this object's own. The
    // pending slot goes before the connection, since a slot kept by its user holds a reference to
    // the bus and would keep it alive.
    void leave() {
        dropPending();
        retryTimer.cancel();
        // The bus owns the object, the matches and the name; closing it lets the watcher see us go.
        connection.reset();
        registered = false;
    }

    sd_bus* bus() const { return connection ? connection->bus() : nullptr; }

    // ---- state

    void setState(TrayState next, std::string_view reason = {}) {
        // loggedNoHost is never reset, so an item that loses its host many times writes this line
        // once.
        if (next == TrayState::noHost && !loggedNoHost) {
            loggedNoHost = true;
            options.log.notice("No tray host (%{public}s): the menu-bar item isn't shown in the tray", reason);
        } else if (next == TrayState::shown && state != TrayState::shown) {
            options.log.info("Shown in the tray as %{public}s", busName);
        }
        // The state changes at once while the callback waits for the loop, and announceQueued lets
        // one task cover several changes. Going from shown to waiting and back before the task
        // runs ends equal to announced, and nobody is called.
        state = next;
        if (announceQueued) return;
        announceQueued = true;
        loop.post([weak = weak_from_this()] {
            auto self = weak.lock();
            if (!self) return;
            // Cleared before the callback runs, so that a change the callback itself causes queues
            // an announcement of its own.
            self->announceQueued = false;
            // While no host shows the item, whether a watcher is there is news of its own.
            const bool busNews = self->state == TrayState::noHost && self->onBus != self->announcedBus;
            if (self->state == self->announced && !busNews) return;
            self->announced = self->state;
            self->announcedBus = self->onBus;
            // The callback is copied first, so it may replace onState or destroy the TrayItem
            // while it runs; self keeps this object alive until it returns.
            if (auto callback = self->onState) callback(self->announced);
        });
    }

    void noHost(std::string_view reason) {
        dropPending();
        setState(TrayState::noHost, reason);
    }

    // ---- starting

    void start(const Environment& environment) {
        // There is one attempt per item: after a start that failed, a second call does nothing.
        if (started) return;
        started = true;
        auto address = BusConnection::sessionAddress(environment);
        if (!address) return noHost("no session bus");
        auto opened = BusConnection::open(loop, clock, *address);
        if (!opened) return noHost(opened.error().message);
        connection = std::move(opened.value());
        onBus = TrayBus::noWatcher;
        connection->onClosed([weak = weak_from_this()] {
            if (auto self = weak.lock()) {
                self->leave();
                self->onBus = TrayBus::none;
                self->noHost("the session bus closed");
            }
        });
        // In process 4242 the first item asks for "org.kde.StatusNotifierItem-4242-1" and the next
        // for the same name ending in "-2", so items of one process don't compete for a name.
        busName = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-" + std::to_string(++itemsMade);
        // The object and the matches go in before the name is asked for, so a host can read the
        // item as soon as it learns the name, and a watcher that arrives meanwhile isn't missed.
        // Their slots are left to the bus (nullptr), while the name request goes into pending so
        // that it can be dropped.
        int r = sd_bus_add_object_vtable(bus(), nullptr, itemPath, itemInterface, vtable, this);
        if (r >= 0) r = sd_bus_add_match_async(bus(), nullptr, watcherOwnerRule, onWatcherOwner, nullptr, this);
        if (r >= 0) r = sd_bus_add_match_async(bus(), nullptr, watcherSignalRule, onWatcherSignal, nullptr, this);
        if (r >= 0) r = sd_bus_add_match_async(bus(), nullptr, nameGoneRule, onNameGone, nullptr, this);
        if (r >= 0) r = sd_bus_request_name_async(bus(), &pending, busName.c_str(), 0, onNameAnswer, this);
        // A bus that starts a watcher when asked has a tray on its way, however long the start takes.
        if (r >= 0)
            r = sd_bus_call_method_async(bus(), nullptr, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                         "ListActivatableNames", onActivatable, this, "");
        // What was set up before the failing step goes with the connection, so no half-made item
        // stays on the bus. r is a negative errno value, hence the -r.
        if (r < 0) {
            leave();
            return noHost(std::string("the session bus refused the item: ") + std::strerror(-r));
        }
        waitForAnswer();
        connection->wake();
    }

    // Hello, the name and the registration each get `answerLimit`; a bus or watcher that hangs is no host.
    void waitForAnswer() {
        // On expiry noHost drops the pending call, so a late answer finds no callback. registered
        // keeps its value: after an unanswered host question it is true and the next
        // StatusNotifierHostRegistered asks again; after an unanswered registration it is false
        // and that signal registers afresh.
        answerTimer = clock.after(options.answerLimit, [weak = weak_from_this()] {
            if (auto self = weak.lock()) {
                self->answerTimer.release();
                self->noHost("the tray's watcher didn't answer");
            }
        });
    }

    void dropPending() {
        answerTimer.cancel();
        // Dropping the slot cancels the callback, not the request, which the bus may already have.
        // sd_bus_slot_unref accepts null and returns null, so this also clears pending.
        pending = sd_bus_slot_unref(pending);
    }

    static int onNameAnswer(sd_bus_message* m, void* userdata, sd_bus_error*) {
        auto& self = *static_cast<Impl*>(userdata);
        // The answer is here, so its time limit ends before the next step sets a new one.
        self.dropPending();
        if (sd_bus_message_is_method_error(m, nullptr)) {
            // Hosts can reach an item by its unique name too.
            const char* unique = nullptr;
            if (sd_bus_get_unique_name(self.bus(), &unique) < 0 || !unique) {
                self.noHost("the session bus gave the item no name");
                return 0;
            }
            // A unique name looks like ":1.42"; registerWithWatcher sends whichever name stands in
            // busName.
            self.busName = unique;
        }
        self.registerWithWatcher();
        return 0;
    }

    // Runs apart from the chain, with no slot in pending and no time limit, so its answer can come
    // after the item has settled on noHost. An error answer leaves onBus as it was.
    static int onActivatable(sd_bus_message* m, void* userdata, sd_bus_error*) {
        auto& self = *static_cast<Impl*>(userdata);
        if (sd_bus_message_is_method_error(m, nullptr) || sd_bus_message_enter_container(m, 'a', "s") < 0) return 0;
        const char* name = nullptr;
        while (sd_bus_message_read(m, "s", &name) > 0) {
            if (!name || std::strcmp(name, watcherName) != 0) continue;
            if (self.onBus == TrayBus::noWatcher) {
                self.onBus = TrayBus::watcher;
                // The state doesn't change here; setting it again queues the announcement that
                // onBus did. No reason is passed because reaching noHost has already written the
                // one log line.
                if (self.state == TrayState::noHost) self.setState(TrayState::noHost);
            }
            break;
        }
        return 0;
    }

    // ---- the watcher

    // A new watcher, or a host that came, earns a fresh round of tries.
    void registerAfresh() {
        // From 0 the next refusal waits 1 second again, not the pause the last round had reached.
        refusedTries = 0;
        registerWithWatcher();
    }

    // Starts the chain over at the registration, dropping the call and the retry that were under
    // way so that two answers can't compete. A shown item falls back to waiting, but noHost stays
    // noHost until a host is confirmed, so retries don't announce waiting in between.
    void registerWithWatcher() {
        dropPending();
        retryTimer.cancel();
        registered = false;
        if (state == TrayState::shown) setState(TrayState::waiting);
        int r = sd_bus_call_method_async(bus(), &pending, watcherName, watcherPath, watcherInterface,
                                         "RegisterStatusNotifierItem", onRegistered, this, "s", busName.c_str());
        if (r < 0) return noHost("the item couldn't call the tray's watcher");
        waitForAnswer();
        connection->wake();
    }

    static int onRegistered(sd_bus_message* m, void* userdata, sd_bus_error*) {
        auto& self = *static_cast<Impl*>(userdata);
        self.dropPending();
        if (const sd_bus_error* error = sd_bus_message_get_error(m)) {
            // These two errors mean that nobody owns the watcher's name, so no retry is set:
            // onWatcherOwner registers when an owner appears. Another error is taken as a refusal
            // by a watcher that is there, and gets timed retries.
            if (sd_bus_error_has_names(error, SD_BUS_ERROR_SERVICE_UNKNOWN, SD_BUS_ERROR_NAME_HAS_NO_OWNER)) {
                self.onBus = TrayBus::noWatcher;
                self.noHost("no tray watcher on the session bus");
            } else {
                self.onBus = TrayBus::watcher;
                self.refused(error->name ? error->name : "an error");
            }
            return 0;
        }
        // An accepted registration doesn't make the item shown yet, since a watcher can run
        // without a host; the answer to askForHost decides.
        self.registered = true;
        self.refusedTries = 0;
        self.onBus = TrayBus::watcher;
        self.askForHost();
        return 0;
    }

    // Some watchers take their name before they have made their object, and answer a registration that
    // comes in between as a call to nothing; one whose host is its own says nothing once it is ready.
    void refused(const std::string& why) {
        // noHost comes first, so the application can show its substitute while the retries go on.
        noHost("the tray's watcher refused the item: " + why);
        // Refusals one to five wait 1, 2, 4, 8 and 16 seconds, 31 in all. The sixth finds
        // refusedTries at 5, the size of the table, and sets no timer.
        if (refusedTries >= static_cast<int>(std::size(refusedPauses))) {
            options.log.info("The tray's watcher refused the item (%{public}s); not trying again until a tray host comes", why);
            return;
        }
        const int pause = refusedPauses[refusedTries++];
        options.log.info("The tray's watcher refused the item (%{public}s); trying again in %{public}d s", why, pause);
        retryTimer = clock.after(std::chrono::seconds(pause), [weak = weak_from_this()] {
            auto self = weak.lock();
            if (!self) return;
            self->retryTimer.release();
            // registerWithWatcher uses the connection without testing it, so it is tested here
            // after the pause.
            if (self->connection && self->connection->isOpen()) self->registerWithWatcher();
        });
    }

    // Leaves the state alone while the question is open, so a shown item stays shown unless the
    // answer or the time limit says otherwise. A newer question replaces an older one, and only
    // the newest answer counts.
    void askForHost() {
        dropPending();
        int r = sd_bus_call_method_async(bus(), &pending, watcherName, watcherPath, "org.freedesktop.DBus.Properties",
                                         "Get", onHostAnswer, this, "ss", watcherInterface,
                                         "IsStatusNotifierHostRegistered");
        if (r < 0) return noHost("the item couldn't call the tray's watcher");
        waitForAnswer();
        connection->wake();
    }

    static int onHostAnswer(sd_bus_message* m, void* userdata, sd_bus_error*) {
        auto& self = *static_cast<Impl*>(userdata);
        self.dropPending();
        // An int because sd-bus writes a boolean as one. An error answer leaves it at 1 and a
        // value of another type puts it back to 1, so only a readable false leads to noHost.
        int hosted = 1;  // a watcher that doesn't say is taken to have a host
        if (!sd_bus_message_is_method_error(m, nullptr)) {
            if (sd_bus_message_read(m, "v", "b", &hosted) < 0) hosted = 1;
        }
        if (hosted) self.setState(TrayState::shown);
        else self.noHost("the tray's watcher has no host");
        return 0;
    }

    static int onWatcherOwner(sd_bus_message* m, void* userdata, sd_bus_error*) {
        auto& self = *static_cast<Impl*>(userdata);
        const char* name = nullptr;
        const char* before = nullptr;
        const char* after = nullptr;
        if (sd_bus_message_read(m, "sss", &name, &before, &after) < 0 || !name || std::strcmp(name, watcherName) != 0)
            return 0;
        // A new owner, even one that takes the name over directly from another, is treated as a
        // new watcher and gets a registration of its own.
        if (after && *after) {
            self.registerAfresh();
        } else {
            // Without a watcher a retry has nobody to call; the next owner starts a full round.
            // With registered false, names leaving the bus no longer lead to a host question.
            self.retryTimer.cancel();
            self.registered = false;
            self.onBus = TrayBus::noWatcher;
            self.noHost("the tray's watcher went away");
        }
        return 0;
    }

    static int onWatcherSignal(sd_bus_message* m, void* userdata, sd_bus_error*) {
        auto& self = *static_cast<Impl*>(userdata);
        // Whoever sent it, the watcher itself is asked. A host coming is also the watcher being ready:
        // a registration it refused while it was still starting is tried again.
        if (sd_bus_message_is_signal(m, watcherInterface, "StatusNotifierHostRegistered")) {
            // registered tells whether the host question is enough or the registration must be
            // made first. This is also how an item starts again after its last pause is used up.
            if (self.registered) self.askForHost();
            else self.registerAfresh();
        } else if (self.registered && sd_bus_message_is_signal(m, watcherInterface, "StatusNotifierHostUnregistered")) {
            // Another host may remain, so the signal alone doesn't make the state noHost.
            self.askForHost();
        }
        return 0;
    }

    // Unique names count too, so this runs for each program that leaves the bus. The question is
    // asked only while the item is shown, when there is a host to lose, and the watcher's own name
    // is left to onWatcherOwner.
    static int onNameGone(sd_bus_message* m, void* userdata, sd_bus_error*) {
        auto& self = *static_cast<Impl*>(userdata);
        const char* name = nullptr;
        if (sd_bus_message_read(m, "s", &name) < 0 || !name || std::strcmp(name, watcherName) == 0) return 0;
        if (self.registered && self.state == TrayState::shown) self.askForHost();
        return 0;
    }

    // ---- the item's object

    static int getProperty(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply,
                           void* userdata, sd_bus_error*) {
        // Answers from the look as it stands when the host asks, which is why show must replace it
        // before sending a signal.
        const auto& self = *static_cast<Impl*>(userdata);
        const TrayLook& look = self.look;
        std::string_view p = property;
        if (p == "Category") return sd_bus_message_append(reply, "s", self.options.category.c_str());
        if (p == "Id") return sd_bus_message_append(reply, "s", self.options.id.c_str());
        if (p == "Title") return sd_bus_message_append(reply, "s", look.title.c_str());
        // The temporary string gives sd-bus a terminated C string and lasts until the call
        // returns.
        if (p == "Status") return sd_bus_message_append(reply, "s", std::string(trayStatusName(look.status)).c_str());
        if (p == "IconName") return sd_bus_message_append(reply, "s", "");
        if (p == "IconPixmap") return appendPixmaps(reply, look.icon);
        // False tells hosts that the item takes Activate and isn't merely a menu.
        if (p == "ItemIsMenu") return sd_bus_message_append(reply, "b", 0);
        if (p == "XAyatanaLabel") return sd_bus_message_append(reply, "s", look.label.c_str());
        if (p == "XAyatanaLabelGuide") return sd_bus_message_append(reply, "s", look.labelGuide.c_str());
        if (p == "ToolTip") {
            // The fields are icon name, icon pixmaps, title and text. Their order and types must
            // match the signature in the vtable, where the parentheses stand for the 'r' container
            // opened here.
            int r = sd_bus_message_open_container(reply, 'r', "sa(iiay)ss");
            if (r >= 0) r = sd_bus_message_append(reply, "s", "");
            if (r >= 0) r = appendPixmaps(reply, {});
            if (r >= 0) r = sd_bus_message_append(reply, "ss", look.toolTipTitle.c_str(), look.toolTip.c_str());
            if (r >= 0) r = sd_bus_message_close_container(reply);
            return r;
        }
        // Reached only if the vtable names a property that has no branch above.
        return -ENOENT;
    }

    static int onClickCall(sd_bus_message* m, void* userdata, sd_bus_error*) {
        auto& self = *static_cast<Impl*>(userdata);
        std::int32_t x = 0;
        std::int32_t y = 0;
        int r = sd_bus_message_read(m, "ii", &x, &y);
        if (r < 0) return r;
        std::string_view member = sd_bus_message_get_member(m);
        // The vtable brings three methods here, so what is neither SecondaryActivate nor
        // ContextMenu is Activate.
        TrayClick click = member == "SecondaryActivate" ? TrayClick::secondaryActivate
                          : member == "ContextMenu"     ? TrayClick::contextMenu
                                                        : TrayClick::activate;
        // Outside the bus's own processing, so that the callback may do anything, this item's end included.
        self.loop.post([weak = self.weak_from_this(), click, x, y] {
            auto s = weak.lock();
            if (!s) return;
            if (auto callback = s->onClick) callback(click, x, y);
        });
        // The host gets its empty answer without waiting for the click callback, which runs in a
        // later task.
        return sd_bus_reply_method_return(m, nullptr);
    }

    static const sd_bus_vtable vtable[];

    // ---- changes

    void show(TrayLook next) {
        // The differences are taken before look is overwritten, and the signals go out after.
        // NewIcon, NewTitle and NewToolTip carry no data and lead hosts to read the property
        // again, while the label and status signals carry the new values.
        bool icon = !sameIcon(look.icon, next.icon);
        bool title = look.title != next.title;
        bool toolTip = look.toolTipTitle != next.toolTipTitle || look.toolTip != next.toolTip;
        bool label = look.label != next.label || look.labelGuide != next.labelGuide;
        bool status = look.status != next.status;
        look = std::move(next);
        // The look is kept even without an open bus, so a host that reads the item later gets the
        // latest one.
        if (!connection || !connection->isOpen()) return;
        sd_bus* b = bus();
        if (icon) sd_bus_emit_signal(b, itemPath, itemInterface, "NewIcon", nullptr);
        if (title) sd_bus_emit_signal(b, itemPath, itemInterface, "NewTitle", nullptr);
        if (toolTip) sd_bus_emit_signal(b, itemPath, itemInterface, "NewToolTip", nullptr);
        if (label)
            sd_bus_emit_signal(b, itemPath, itemInterface, "XAyatanaNewLabel", "ss", look.label.c_str(),
                               look.labelGuide.c_str());
        if (status)
            sd_bus_emit_signal(b, itemPath, itemInterface, "NewStatus", "s",
                               std::string(trayStatusName(look.status)).c_str());
        if (icon || title || toolTip || label || status) connection->wake();
    }

    MainLoop& loop;
    Clock& clock;
    TrayItemOptions options;
    TrayLook look;
    std::unique_ptr<BusConnection> connection;
    // The slot of the chain's open call: the name request, the registration or the host question.
    // It is null when none is open.
    sd_bus_slot* pending = nullptr;
    TimerHandle answerTimer;
    TimerHandle retryTimer;
    // Refused registrations in a row, since the watcher came or a host registered.
    int refusedTries = 0;
    std::string busName;
    // state holds the present value and announced the one the callback was last given. Both start
    // at waiting, so that first state isn't announced.
    TrayState state = TrayState::waiting;
    TrayState announced = TrayState::waiting;
    TrayBus onBus = TrayBus::none;
    TrayBus announcedBus = TrayBus::none;
    bool announceQueued = false;
    bool started = false;
    // True from an accepted registration until the item registers again, the watcher goes away or
    // the item leaves the bus.
    bool registered = false;
    bool loggedNoHost = false;
    std::function<void(TrayState)> onState;
    std::function<void(TrayClick, std::int32_t, std::int32_t)> onClick;
};

// Only what hosts read of an item; its clicks take the point as two int32, as the protocol has them.
const sd_bus_vtable TrayItem::Impl::vtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Category", "s", getProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Id", "s", getProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Title", "s", getProperty, 0, 0),
    SD_BUS_PROPERTY("Status", "s", getProperty, 0, 0),
    SD_BUS_PROPERTY("IconName", "s", getProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("IconPixmap", "a(iiay)", getProperty, 0, 0),
    SD_BUS_PROPERTY("ToolTip", "(sa(iiay)ss)", getProperty, 0, 0),
    SD_BUS_PROPERTY("ItemIsMenu", "b", getProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("XAyatanaLabel", "s", getProperty, 0, 0),
    SD_BUS_PROPERTY("XAyatanaLabelGuide", "s", getProperty, 0, 0),
    SD_BUS_METHOD("Activate", "ii", "", onClickCall, 0),
    SD_BUS_METHOD("SecondaryActivate", "ii", "", onClickCall, 0),
    SD_BUS_METHOD("ContextMenu", "ii", "", onClickCall, 0),
    SD_BUS_SIGNAL("NewIcon", "", 0),
    SD_BUS_SIGNAL("NewTitle", "", 0),
    SD_BUS_SIGNAL("NewToolTip", "", 0),
    SD_BUS_SIGNAL("NewStatus", "s", 0),
    SD_BUS_SIGNAL("XAyatanaNewLabel", "ss", 0),
    SD_BUS_VTABLE_END,
};

// Impl must be made by make_shared: on an object that no shared_ptr owns, weak_from_this gives an
// empty pointer, and the posted tasks and timers would do nothing.
TrayItem::TrayItem(MainLoop& loop, Clock& clock, TrayItemOptions options)
    : impl_(std::make_shared<Impl>(loop, clock, std::move(options))) {}

// When the item is destroyed from one of its own callbacks, the running task still holds Impl.
// Clearing the callbacks keeps later tasks from calling the application, and calling leave here
// gives up the bus at once, without waiting for Impl to end.
TrayItem::~TrayItem() {
    impl_->onState = nullptr;
    impl_->onClick = nullptr;
    impl_->leave();
}

void TrayItem::onStateChange(std::function<void(TrayState)> callback) { impl_->onState = std::move(callback); }

void TrayItem::onClick(std::function<void(TrayClick, std::int32_t, std::int32_t)> callback) {
    impl_->onClick = std::move(callback);
}

void TrayItem::start(const Environment& environment) { impl_->start(environment); }

void TrayItem::show(TrayLook look) { impl_->show(std::move(look)); }

// The reference leads into Impl: it shows the effect of later show calls and ends with the item.
const TrayLook& TrayItem::look() const { return impl_->look; }

TrayState TrayItem::state() const { return impl_->state; }

// Gives the present value, which can be ahead of what the state callback was last run for.
TrayBus TrayItem::trayBus() const { return impl_->onBus; }

// Empty until start has opened the bus, and the unique name if the requested one was refused.
std::string TrayItem::busName() const { return impl_->busName; }

}  // namespace velto::platform
