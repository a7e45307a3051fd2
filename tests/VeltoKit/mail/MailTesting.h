/*
 * Lets mail tests build feed data in one line and run a real InboxMail without a network or real
 * time. A test scripts the hub, calls the model and then settles the loop, after which the hub's
 * calls and the recorded haptics can be checked.
 */
#pragma once
// Small builders of feed entries, buttons and earlier messages, and a model on a test loop over a
// recording hub, with counted client ids and recorded haptics.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include "Platform/defaults/MemoryDefaults.h"
#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Task.h"
#include "Platform/foundation/Date.h"
#include "VeltoKit/mail/InboxMail.h"
#include "tests/fakes/RecordingHub.h"

namespace velto::kit::mail_testing {

inline platform::Date time(double s) { return platform::Date{s}; }

inline FeedEntry entry(std::string key, FeedKind kind, std::string why, std::optional<platform::Date> at = {}) {
    FeedEntry e;
    e.key = std::move(key);
    e.kind = kind;
    e.why = std::move(why);
    e.at = at;
    e.setPlain(std::nullopt);
    return e;
}

// The defaults give a plain answer button; passing a note makes it one that takes typed words.
inline FeedButton button(std::string label, std::string action, FeedVerb verb = FeedVerb::answer,
                         std::optional<std::string> note = std::nullopt) {
    FeedButton b;
    b.label = std::move(label);
    b.action = std::move(action);
    b.verb = verb;
    b.note = std::move(note);
    return b;
}

inline MessageEntry message(std::string key, MessageKind kind, std::optional<platform::Date> at,
                            std::string subject = "Subject") {
    MessageEntry m;
    m.key = std::move(key);
    m.kind = kind;
    m.from = "Ava";
    m.subject = std::move(subject);
    m.at = at;
    return m;
}

inline std::string iso(double s) { return platform::iso8601::writeSeconds(time(s)); }

// The model's search follows the user's locale: pinned to en_US here.
struct ModelTest : ::testing::Test {
    // The ICU default locale belongs to the whole process, so the old one is saved before the
    // change and put back for later tests.
    struct PinnedLocale {
        icu::Locale before = icu::Locale::getDefault();
        PinnedLocale() { set(icu::Locale("en_US")); }
        ~PinnedLocale() { set(before); }
        static void set(const icu::Locale& l) {
            // ICU functions return without acting when handed a failing status, so it must start
            // as zero error.
            UErrorCode status = U_ZERO_ERROR;
            icu::Locale::setDefault(l, status);
        }
    } pinned;
    // Member order matters: the context is built from the loop, clock, pace and signals, and the
    // model from everything above it. Being last, the model is also destroyed first.
    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date{10000}};
    ReadingPace pace;
    HubSignals signals;
    HubReaderContext context{loop, clock, pace, signals};
    std::shared_ptr<test::RecordingHub> hub = std::make_shared<test::RecordingHub>();
    platform::MemoryDefaults defaults;
    // Shared by all models of one test, so a second model continues the count instead of starting
    // again at ID-1.
    int made = 0;
    std::vector<Haptic> played;
    std::vector<HapticLevel> levels;
    std::shared_ptr<InboxMail> model = makeModel(hub);

    // The callbacks capture the fixture, so a model must not run after the fixture is gone. The
    // client may be null, for a model without a hub.
    std::shared_ptr<InboxMail> makeModel(std::shared_ptr<HubAPI> client) {
        return InboxMail::make(
            context, std::move(client), defaults, [this] { return "ID-" + std::to_string(++made); },
            [this](Haptic h, HapticLevel l) {
                played.push_back(h);
                levels.push_back(l);
            });
    }
    // A request the hub is holding stays unfinished; this returns once nothing else can run.
    void settle() { loop.runUntilIdle(); }
    // One read of the earlier messages from this reply.
    void readEarlier(const std::string& reply) {
        // The answer must be scripted before the refresh starts, and the task is kept until the
        // loop is idle.
        hub->reply("inbox.messages", reply);
        auto task = platform::spawn(loop, model->earlier->refresh());
        settle();
    }
};

}  // namespace velto::kit::mail_testing
