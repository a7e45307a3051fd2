/*
 * Turns one failed read into the title, detail and flags a screen shows. A HubFailure that holds a
 * HubError goes to the HubError overload, and anything else in it counts as an unreadable reply.
 * Unreachable, gateway and unreadable failures share one helper, which takes its words from
 * ConnectionState::view; the remaining errors are worded here, with a general branch last. The
 * overloads without a locale pass ICU's default locale and no zone.
 */
#include "VeltoKit/problems/ReadProblem.h"

#include <memory>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include "VeltoKit/problems/PlainWords.h"
#include "VeltoKit/foundation/ShortTime.h"
#include "VeltoKit/connection/NotConnectedYet.h"

namespace velto::kit {

namespace {

constexpr std::string_view failingDetail = "Showing what Velto last sent. It keeps trying and reconnects by itself.";

ReadProblem connectionProblem(ConnectionFailure failure, platform::Date since, const HubSignals& signals,
                              platform::Date now, const icu::Locale& locale, const icu::TimeZone* zone) {
    ConnectionInput input;
    input.device = ConnectionDevice::mac;
    input.deviceOnline = signals.deviceOnline();
    input.failure = failure;
    input.updating = signals.updating(now);
    input.asOf = shortTime(since, locale, zone);
    input.searched = signals.searched();
    ConnectionView view = ConnectionState::view(input);
    ReadProblem p;
    p.title = view.title;
    // The sentences are joined while view still holds them, since it is moved into connection
    // further down.
    p.detail = view.reason + " " + view.stale + " " + view.again;
    // A connection failure is taken to pass by itself, so without data ReadState::make gives
    // reconnecting rather than error.
    p.passes = true;
    p.canRetry = true;
    p.since = since;
    p.connection = std::move(view);
    return p;
}

}  // namespace

ReadProblem ReadProblem::make(const HubError& error, platform::Date since, const HubSignals& signals,
                              platform::Date now) {
    return make(error, since, signals, now, icu::Locale::getDefault());
}

ReadProblem ReadProblem::make(const HubFailure& error, platform::Date since, const HubSignals& signals,
                              platform::Date now) {
    return make(error, since, signals, now, icu::Locale::getDefault());
}

ReadProblem ReadProblem::make(const HubError& error, platform::Date since, const HubSignals& signals,
                              platform::Date now, const icu::Locale& locale, const icu::TimeZone* zone) {
    if (error.is<HubError::Unreachable>())
        return connectionProblem(ConnectionFailure::noAnswer, since, signals, now, locale, zone);
    if (error.is<HubError::Gateway>())
        return connectionProblem(ConnectionFailure::gateway, since, signals, now, locale, zone);

    ReadProblem p;
    p.since = since;
    // Nothing was sent, so the hub said nothing; the sentence is the whole problem, and a widget shows it.
    if (error.is<HubError::NotSent>()) {
        p.title = errorDescription(error);
        p.canRetry = true;
        return p;
    }
    // The hub's text is kept only when there is some and it doesn't open with the generic phrase.
    // Otherwise hubSaid stays empty, and ReadState::saying then returns the state unchanged.
    if (auto text = technicalText(error); text && !text->starts_with(PlainWords::genericAnswerStart)) p.hubSaid = *text;
    if (error.is<HubError::Failing>()) {
        p.title = plain(error).words;
        p.detail = failingDetail;
        p.passes = true;
        p.canRetry = true;
    } else if (error.is<HubError::Refused>()) {
        // Neither passes nor canRetry is set in this branch, so without data ReadState::make gives
        // an error that can't be retried.
        p.title = NotConnectedYet::turnedOffTitle;
        p.detail = NotConnectedYet::turnedOffDetailMac();
        p.turnedOff = true;
    } else if (error.is<HubError::NotJoined>()) {
        p.title = NotConnectedYet::title;
        p.detail = NotConnectedYet::sentenceHere;
        p.notConnectedYet = true;
    } else {
        p.title = "Couldn't load this";
        p.detail = plain(error).words;
        p.canRetry = true;
    }
    return p;
}

ReadProblem ReadProblem::make(const HubFailure& error, platform::Date since, const HubSignals& signals,
                              platform::Date now, const icu::Locale& locale, const icu::TimeZone* zone) {
    if (auto* e = std::get_if<HubError>(&error)) return make(*e, since, signals, now, locale, zone);
    return connectionProblem(ConnectionFailure::unreadable, since, signals, now, locale, zone);
}

}  // namespace velto::kit
