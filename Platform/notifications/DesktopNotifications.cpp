/*
 * Shows notifications through the desktop's notification service on the session bus, and turns
 * that service's signals into presses and removals. The first post connects and asks what the
 * service can do; posts are held in waiting_ until that answer sets markup_, and then go out
 * through send. A call that expects an answer stays in calls_ until onReply or timedOut takes it
 * out, whichever comes first. entries_ ties a post's id to the number the service gave it, which
 * is needed to replace it, close it or recognise a press. Losing the bus clears what was shown and
 * fails what was pending, and a later post connects again.
 */
#include <systemd/sd-bus.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <list>
#include <map>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/foundation/Utf8.h"
#include "Platform/notifications/Notifications.h"
#include "Platform/bus/BusConnection.h"

namespace velto::platform {

namespace {

// Used when connecting or sending fails and when the connection is lost. The next two are for a
// bus that works but has nobody behind the service's name, and for a service that is silent or
// answers with something unusable.
constexpr const char* noBus =
    "Notifications can't be shown: no session bus answers, so there is no desktop notification service.";
constexpr const char* noService = "Notifications can't be shown: no notification service answers on the session bus.";
constexpr const char* noAnswer = "Notifications can't be shown: the notification service didn't answer.";

// Serves both as the bus name and as the interface name in the calls below.
constexpr const char* serviceName = "org.freedesktop.Notifications";
constexpr const char* servicePath = "/org/freedesktop/Notifications";
// Names no sender, so signals from any client on the bus pass this rule; onSignal does the check.
constexpr const char* signalRule =
    "type='signal',interface='org.freedesktop.Notifications',path='/org/freedesktop/Notifications'";
constexpr const char* daemonName = "org.freedesktop.DBus";
// arg0 limits the signal to this one name, or each client that joins or leaves the bus would wake
// the program.
constexpr const char* ownerRule =
    "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',interface='org.freedesktop.DBus',"
    "member='NameOwnerChanged',arg0='org.freedesktop.Notifications'";

// A service that hangs must not hold a post for the bus's own 25 s.
constexpr Duration answerLimit = std::chrono::seconds(5);

// Hub text is never markup: where the service reads markup, a bot's link or picture must stay text.
std::string escaped(const std::string& text) {
    // Works byte by byte, which is fine for UTF-8: these three characters never occur inside a
    // longer sequence. "a<b & c" becomes "a&lt;b &amp; c".
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

// True when nobody owns the name and the bus couldn't start a service for it. Other errors come
// from a service that exists.
bool serviceMissing(const sd_bus_error* error) {
    return sd_bus_error_has_names(error, SD_BUS_ERROR_SERVICE_UNKNOWN, SD_BUS_ERROR_NAME_HAS_NO_OWNER) != 0;
}

// Spoken over sd-bus on the main loop: posting never waits for the service, and the program loads no
// toolkit for it.
class DesktopNotifications final : public Notifications {
public:
    // Contacts nothing: the bus is opened by the first post. The loop and the clock are kept by
    // reference and must outlive this object.
    DesktopNotifications(MainLoop& loop, Clock& clock, Environment environment, std::string appName,
                         std::string resources)
        : loop_(loop), clock_(clock), environment_(std::move(environment)), appName_(std::move(appName)),
          resources_(std::move(resources)) {}

    // Releasing the slots takes the pointers to this object out of sd-bus. Outcomes still queued
    // on the loop find life_ gone and do nothing.
    ~DesktopNotifications() override { disconnect(); }

    // Looked up when a post is sent, so a post still waiting for the capabilities gets the new
    // set.
    void setCategories(std::vector<NotificationCategory> categories) override { categories_ = std::move(categories); }

    void post(NotificationPost n, Posted posted) override {
        if (!connect()) return answer(std::move(posted), std::string(noBus));
        // Whether to escape the body isn't known yet. The post waits, and posts that join it share
        // a single question.
        if (!markup_) {
            waiting_.push_back({std::move(n), std::move(posted)});
            askCapabilities();
            return;
        }
        send(std::move(n), std::move(posted));
    }

    std::vector<DeliveredNotification> delivered() const override {
        std::vector<DeliveredNotification> out;
        // A post the service hasn't numbered yet doesn't count as delivered.
        for (const auto& [id, entry] : entries_)
            if (entry.serviceId) out.push_back({id, entry.payload});
        return out;
    }

    // An id can be in three states. One still waiting is dropped and reported as done, one that is
    // shown is closed, and one on its way only loses its entry, which tells notifyAnswered to
    // close it when the number arrives.
    void remove(const std::vector<std::string>& ids) override {
        for (const auto& id : ids) {
            for (auto& w : waiting_)
                if (w.post.id == id) answer(std::move(w.posted), Done{});
            std::erase_if(waiting_, [&](const Waiting& w) { return w.post.id == id; });
            auto it = entries_.find(id);
            if (it == entries_.end()) continue;
            if (it->second.serviceId) close(it->second.serviceId);
            entries_.erase(it);
        }
    }

    void onPress(PressHandler handler) override { handler_ = std::move(handler); }

private:
    // One notification as the program knows it, kept under the post's id. Posting the same id
    // again reuses the entry, and with it the service's number.
    struct Entry {
        std::uint32_t serviceId = 0;  // 0 until the service answered
        // The latest post for this id; an answer that carries an older one is out of date.
        std::uint64_t generation = 0;
        std::string payload;
    };
    struct Waiting {
        NotificationPost post;
        Posted posted;
    };
    // One call the service hasn't answered yet; its slot and timer go with it.
    struct Call {
        // The callback gets only a pointer to the Call, so the way back to the object has to be
        // stored in it.
        DesktopNotifications* self = nullptr;
        sd_bus_slot* slot = nullptr;
        TimerHandle limit;
        std::string id;  // none: the capabilities
        std::uint64_t generation = 0;
        Posted posted;
    };

    // Outcomes reach the caller on a later turn of the loop, and not at all once this has gone.
    void answer(Posted posted, Result<Done, std::string> outcome) {
        // The capabilities question has nobody to tell.
        if (!posted) return;
        loop_.post([alive = std::weak_ptr<int>(life_), posted = std::move(posted), outcome = std::move(outcome)] {
            if (alive.lock()) posted(outcome);
        });
    }

    // Reuses an open connection or builds a new one with its subscriptions. If any step fails,
    // everything is taken down again, so a connection is never left without its signals.
    bool connect() {
        if (connection_ && connection_->isOpen()) return true;
        // Clears what belonged to a connection that has closed, since numbers from it mean nothing
        // on a new one.
        disconnect();
        auto address = BusConnection::sessionAddress(environment_);
        if (!address) return false;
        auto opened = BusConnection::open(loop_, clock_, *address);
        if (!opened) return false;
        connection_ = std::move(opened.value());
        connection_->onClosed([this] { lost(); });
        // Any client may send the service's signals: they count only from the unique name that owns the
        // service's name. The bus answers in order, so the owner is known before any of them can arrive
        // and every change after it comes as NameOwnerChanged.
        int r = sd_bus_add_match_async(bus(), &ownerMatch_, ownerRule, onOwnerChanged, nullptr, this);
        if (r >= 0)
            r = sd_bus_call_method_async(bus(), &ownerCall_, daemonName, "/org/freedesktop/DBus", daemonName,
                                         "GetNameOwner", onOwnerAnswer, this, "s", serviceName);
        if (r >= 0) r = sd_bus_add_match_async(bus(), &match_, signalRule, onSignal, nullptr, this);
        if (r < 0) {
            disconnect();
            return false;
        }
        connection_->wake();
        return true;
    }

    // The bus went: nothing shown can be pressed or closed any more, and nothing asked will be answered.
    void lost() {
        disconnect();
        failAll(noBus);
    }

    // Returns to the state before the first connection, and does no harm when there was none.
    // Posts in waiting_ are kept, because connect also comes through here and can still send them.
    void disconnect() {
        for (auto& call : calls_) {
            // Releasing the slot drops the pending answer, so onReply can't run with a Call that
            // no longer exists.
            sd_bus_slot_unref(call.slot);
            call.limit.cancel();
        }
        // The unref returns null, which leaves the field ready for the next connection. The slots
        // go before the connection they belong to.
        match_ = sd_bus_slot_unref(match_);
        ownerMatch_ = sd_bus_slot_unref(ownerMatch_);
        ownerCall_ = sd_bus_slot_unref(ownerCall_);
        owner_.clear();
        std::list<Call> dropped;
        dropped.swap(calls_);
        for (auto& call : dropped) answer(std::move(call.posted), std::string(noBus));
        connection_.reset();
        entries_.clear();
        markup_.reset();
        asking_ = false;
    }

    void failAll(const char* why) {
        // Taken out whole first; the clear is there because a moved-from vector has no promised
        // content.
        auto waiting = std::move(waiting_);
        waiting_.clear();
        for (auto& w : waiting) answer(std::move(w.posted), std::string(why));
    }

    sd_bus* bus() const { return connection_->bus(); }

    // Sends `m` and waits for its answer at most `answerLimit`; `posted` goes with the call once it is out.
    int startCall(sd_bus_message* m, std::string id, std::uint64_t generation, Posted& posted) {
        // The element's address is handed to sd-bus, so the Call must be in its final place before
        // the call is made. A list never moves its elements.
        auto& call = calls_.emplace_back(Call{this, nullptr, {}, std::move(id), generation, {}});
        const int r = sd_bus_call_async(bus(), &call.slot, m, onReply, &call, 0);
        if (r < 0) {
            // `posted` hasn't been touched at this point, so the caller can still report the
            // failure through it.
            calls_.pop_back();
            return r;
        }
        // From here the outcome belongs to the Call, and onReply, timedOut or disconnect delivers
        // it.
        call.posted = std::move(posted);
        call.limit = clock_.after(answerLimit, [this, at = std::prev(calls_.end())] { timedOut(at); });
        connection_->wake();
        return r;
    }

    // Asks once for all waiting posts. asking_ is set only when the call is out, so after a
    // failure the next post tries again.
    void askCapabilities() {
        if (asking_) return;
        sd_bus_message* m = nullptr;
        Posted none;
        int r = sd_bus_message_new_method_call(bus(), &m, serviceName, servicePath, serviceName, "GetCapabilities");
        if (r >= 0) r = startCall(m, {}, 0, none);
        sd_bus_message_unref(m);
        if (r < 0) return failAll(noBus);
        asking_ = true;
    }

    void timedOut(std::list<Call>::iterator at) {
        // An answer that comes later is ignored from here on.
        sd_bus_slot_unref(at->slot);
        at->limit.release();
        const bool capabilities = at->id.empty();
        // Copied out before the erase, which destroys the Call they live in.
        auto posted = std::move(at->posted);
        const std::string id = at->id;
        const auto generation = at->generation;
        calls_.erase(at);
        if (capabilities) {
            asking_ = false;
            return failAll(noAnswer);
        }
        dropIfLatest(id, generation);
        answer(std::move(posted), std::string(noAnswer));
    }

    // Undoes the entry of a post that failed, but only if no later post has taken the id over and
    // nothing is on screen under it. A failed replacement therefore leaves the notification shown
    // before it in place.
    void dropIfLatest(const std::string& id, std::uint64_t generation) {
        auto it = entries_.find(id);
        if (it != entries_.end() && it->second.generation == generation && !it->second.serviceId) entries_.erase(it);
    }

    static int onReply(sd_bus_message* m, void* userdata, sd_bus_error*) {
        auto* call = static_cast<Call*>(userdata);
        auto* self = call->self;
        // sd-bus hands back a plain pointer, while the erase needs the list's iterator.
        auto at = std::find_if(self->calls_.begin(), self->calls_.end(), [&](const Call& c) { return &c == call; });
        at->limit.cancel();
        sd_bus_slot_unref(at->slot);
        // Moved out and erased before the answer is handled, because the handlers may start new
        // calls and add to calls_.
        Call done = std::move(*at);
        self->calls_.erase(at);
        if (done.id.empty()) {
            self->capabilitiesArrived(m);
        } else {
            self->notifyAnswered(m, std::move(done));
        }
        return 0;
    }

    void capabilitiesArrived(sd_bus_message* m) {
        asking_ = false;
        if (const sd_bus_error* error = sd_bus_message_get_error(m)) {
            // markup_ stays unset here, so the next post asks again.
            if (serviceMissing(error)) return failAll(noService);
            markup_ = true;  // unknown: escaping is the safe side
        } else {
            char** caps = nullptr;
            // A list that can't be read counts as markup too, which means escaping.
            markup_ = sd_bus_message_read_strv(m, &caps) < 0;
            for (char** c = caps; c && *c; ++c) {
                if (std::strcmp(*c, "body-markup") == 0) markup_ = true;
                // The array and each of its strings belong to the caller and are freed one by one.
                std::free(*c);
            }
            std::free(caps);
        }
        auto waiting = std::move(waiting_);
        waiting_.clear();
        for (auto& w : waiting) send(std::move(w.post), std::move(w.posted));
    }

    // Pairs the service's number with the entry. Say one id is posted twice before any answer, as
    // generations 1 and 2. Answer 1 brings number 7, which is stored since there is none yet;
    // answer 2 brings 8, so 7 is closed and 8 stored. If 8 comes first, 7 is the one closed.
    void notifyAnswered(sd_bus_message* m, Call done) {
        std::uint32_t serviceId = 0;
        if (const sd_bus_error* error = sd_bus_message_get_error(m)) {
            dropIfLatest(done.id, done.generation);
            return answer(std::move(done.posted),
                          std::string(serviceMissing(error) ? noService : noAnswer));
        }
        // 0 is never a valid number for the service, and here it means not answered yet, so it
        // can't be stored.
        if (sd_bus_message_read(m, "u", &serviceId) < 0 || serviceId == 0) {
            dropIfLatest(done.id, done.generation);
            return answer(std::move(done.posted), std::string(noAnswer));
        }
        auto it = entries_.find(done.id);
        if (it == entries_.end()) {
            close(serviceId);  // withdrawn while it was on its way
        } else if (it->second.generation == done.generation || !it->second.serviceId) {
            // A later post sent before this answer came made a notification of its own: one stays.
            if (it->second.serviceId && it->second.serviceId != serviceId) close(it->second.serviceId);
            it->second.serviceId = serviceId;
        } else if (it->second.serviceId != serviceId) {
            // An out-of-date answer: the entry already holds the number of another notification,
            // which stays.
            close(serviceId);
        }
        answer(std::move(done.posted), Done{});
    }

    // Needs an open connection and markup_ set, which post and capabilitiesArrived both see to.
    // The message is built step by step, and after the first failure r skips the rest.
    void send(NotificationPost n, Posted posted) {
        // Joins subtitle and body with a line break only when both have text, so there is no blank
        // first or last line.
        std::string body = n.subtitle.empty() ? n.body : n.body.empty() ? n.subtitle : n.subtitle + "\n" + n.body;
        // D-Bus accepts only valid UTF-8 in strings; a stray byte would make the append fail.
        body = utf8WithReplacement(body);
        if (*markup_) body = escaped(body);
        // The summary is never read as markup.
        const std::string summary = utf8WithReplacement(n.title);

        // An existing entry keeps its serviceId, so a repeated post replaces the notification on
        // screen. A new entry has 0, which asks for a new one.
        auto& entry = entries_[n.id];
        entry.generation = ++generations_;
        entry.payload = n.payload;

        sd_bus_message* m = nullptr;
        int r = sd_bus_message_new_method_call(bus(), &m, serviceName, servicePath, serviceName, "Notify");
        if (r >= 0) r = sd_bus_message_append(m, "susss", appName_.c_str(), entry.serviceId, "", summary.c_str(), body.c_str());
        if (r >= 0) r = sd_bus_message_open_container(m, 'a', "s");
        // Actions go as pairs of key and label. "default" is the key the service reports when the
        // notification itself is pressed.
        if (r >= 0) r = sd_bus_message_append(m, "ss", "default", "Open");
        for (const auto& category : categories_) {
            if (category.id != n.category) continue;
            // Actions that want typed text are left out: the signal for a press carries only the
            // action's key, with no room for a reply.
            for (const auto& action : category.actions)
                if (r >= 0 && action.style != NotificationAction::Style::text)
                    r = sd_bus_message_append(m, "ss", action.id.c_str(), utf8WithReplacement(action.title).c_str());
        }
        if (r >= 0) r = sd_bus_message_close_container(m);
        if (r >= 0) r = sd_bus_message_open_container(m, 'a', "{sv}");
        if (r >= 0) {
            // Sound is only a hint, and a service may ignore it.
            switch (n.sound.kind) {
                case NotificationSound::Kind::standard:
                    r = sd_bus_message_append(m, "{sv}", "sound-name", "s", "message-new-instant");
                    break;
                case NotificationSound::Kind::named:
                    r = sd_bus_message_append(m, "{sv}", "sound-file", "s", (resources_ + "/" + n.sound.file).c_str());
                    break;
                case NotificationSound::Kind::silent:
                    r = sd_bus_message_append(m, "{sv}", "suppress-sound", "b", 1);
                    break;
            }
        }
        if (r >= 0) r = sd_bus_message_close_container(m);
        // -1 leaves it to the service how long the notification stays.
        if (r >= 0) r = sd_bus_message_append(m, "i", -1);
        const std::uint64_t generation = entry.generation;
        if (r >= 0) r = startCall(m, n.id, generation, posted);
        // A call that was sent holds its own reference, so this one is given up either way.
        sd_bus_message_unref(m);
        if (r < 0) {
            dropIfLatest(n.id, generation);
            answer(std::move(posted), std::string(noBus));
        }
    }

    // Sent without asking for an answer, so it needs no Call and no time limit. The caller takes
    // care of the entry.
    void close(std::uint32_t serviceId) {
        sd_bus_message* m = nullptr;
        int r = sd_bus_message_new_method_call(bus(), &m, serviceName, servicePath, serviceName, "CloseNotification");
        if (r >= 0) r = sd_bus_message_append(m, "u", serviceId);
        if (r >= 0) r = sd_bus_message_set_expect_reply(m, 0);
        if (r >= 0) sd_bus_send(bus(), m, nullptr);
        sd_bus_message_unref(m);
        connection_->wake();
    }

    // Signals carry only the service's number while the map is ordered by the post's id, so this
    // looks through the entries one by one.
    std::map<std::string, Entry>::iterator byService(std::uint32_t serviceId) {
        return std::find_if(entries_.begin(), entries_.end(),
                            [&](const auto& e) { return e.second.serviceId == serviceId; });
    }

    static int onOwnerAnswer(sd_bus_message* m, void* userdata, sd_bus_error*) {
        auto& self = *static_cast<DesktopNotifications*>(userdata);
        self.ownerCall_ = sd_bus_slot_unref(self.ownerCall_);
        const char* owner = nullptr;
        // An error usually means that no service runs yet. An empty owner makes onSignal ignore
        // everything until NameOwnerChanged names one.
        if (sd_bus_message_is_method_error(m, nullptr) || sd_bus_message_read(m, "s", &owner) < 0 || !owner) owner = "";
        self.owner_ = owner;
        return 0;
    }

    static int onOwnerChanged(sd_bus_message* m, void* userdata, sd_bus_error*) {
        auto& self = *static_cast<DesktopNotifications*>(userdata);
        const char* sender = sd_bus_message_get_sender(m);
        const char* name = nullptr;
        const char* before = nullptr;
        const char* after = nullptr;
        if (!sender || std::strcmp(sender, daemonName) != 0) return 0;
        if (sd_bus_message_read(m, "sss", &name, &before, &after) < 0 || !name || !after) return 0;
        // The same owner again is no change, and clearing the entries for it would lose
        // notifications still on screen.
        if (std::strcmp(name, serviceName) != 0 || self.owner_ == after) return 0;
        // What the old service showed went with it; a new one numbers its own from afresh.
        std::erase_if(self.entries_, [](const auto& e) { return e.second.serviceId != 0; });
        self.owner_ = after;
        return 0;
    }

    static int onSignal(sd_bus_message* m, void* userdata, sd_bus_error*) {
        auto& self = *static_cast<DesktopNotifications*>(userdata);
        const char* sender = sd_bus_message_get_sender(m);
        // Drops signals from any client other than the current owner, so another program can't
        // fake a press.
        if (!sender || self.owner_.empty() || self.owner_ != sender) return 0;
        std::uint32_t serviceId = 0;
        if (sd_bus_message_is_signal(m, serviceName, "ActionInvoked")) {
            const char* action = nullptr;
            if (sd_bus_message_read(m, "us", &serviceId, &action) < 0 || !action) return 0;
            auto it = self.byService(serviceId);
            if (it == self.entries_.end() || !self.handler_) return 0;
            // Copies the id, action and payload, because the service often closes a notification
            // right after a press and that erases the entry before the handler runs.
            NotificationPress press{it->first, action, std::nullopt, it->second.payload};
            self.loop_.post([alive = std::weak_ptr<int>(self.life_), handler = self.handler_, press = std::move(press)] {
                if (alive.lock()) handler(press);
            });
        } else if (sd_bus_message_is_signal(m, serviceName, "NotificationClosed")) {
            if (sd_bus_message_read(m, "u", &serviceId) < 0) return 0;
            auto it = self.byService(serviceId);
            // Closed by the user, by its own time limit or on request. If remove came first, the
            // entry is already gone and nothing is left to do.
            if (it != self.entries_.end()) self.entries_.erase(it);
        }
        return 0;
    }

    MainLoop& loop_;
    Clock& clock_;
    Environment environment_;
    std::string appName_;
    std::string resources_;
    std::vector<NotificationCategory> categories_;
    PressHandler handler_;

    std::unique_ptr<BusConnection> connection_;
    // These slots keep the two subscriptions and the owner question alive; releasing one ends it.
    sd_bus_slot* match_ = nullptr;
    sd_bus_slot* ownerMatch_ = nullptr;
    sd_bus_slot* ownerCall_ = nullptr;
    std::string owner_;  // the unique name that owns serviceName; empty while none does
    // Whether the body must be escaped. Unset until the service has answered on this connection,
    // which is what makes post wait.
    std::optional<bool> markup_;
    bool asking_ = false;
    std::vector<Waiting> waiting_;
    // A list because sd-bus and the timers hold on to single elements while others come and go.
    std::list<Call> calls_;
    std::map<std::string, Entry> entries_;
    // Counts posts over all ids and is never reset, so a number isn't used twice, even after a
    // reconnect.
    std::uint64_t generations_ = 0;
    // Work queued on the loop holds a weak pointer to this and checks it before calling back.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace

// Always succeeds, even without a session bus; a missing bus shows up as the outcome of a post.
std::unique_ptr<Notifications> desktopNotifications(MainLoop& loop, Clock& clock, Environment environment,
                                                    std::string appName, std::string resources) {
    return std::make_unique<DesktopNotifications>(loop, clock, std::move(environment), std::move(appName),
                                                  std::move(resources));
}

}  // namespace velto::platform
