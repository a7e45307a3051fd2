/*
 * Turns the failures of hub calls into sentences for a person and into the problems a screen
 * shows. plain() and errorDescription() call each other: errors that carry text are worded by
 * plain(), the rest by errorDescription(). The plainProblem() overloads instead take the caller's
 * words and keep the error's text as the detail, all ending in the one that takes a description,
 * where it is redacted.
 */
#include "VeltoKit/problems/PlainWords.h"

#include "Platform/foundation/Utf8.h"
#include "VeltoKit/connection/ConnectionState.h"
#include "VeltoKit/connection/HubErrorRules.h"
#include "VeltoKit/connection/NotConnectedYet.h"
#include "VeltoKit/problems/ProblemText.h"

namespace velto::kit {

// fromText() knows a generic answer by this start alone, so the build stops if the two texts drift
// apart.
static_assert(PlainWords::genericAnswerStart == genericErrorStart);

namespace {

PlainProblem fromText(const std::string& text, std::optional<ProblemAction> ownWordsAction) {
    // A text such as "Your Velto server answered with an error (500)" moves to the detail with the
    // full redaction, and the action is to try again whatever the caller passed.
    if (std::string_view(text).starts_with(PlainWords::genericAnswerStart))
        return {std::string(PlainWords::hitAProblem), ProblemText::redact(text), ProblemAction::tryAgain};
    // The hub's own sentence, shown as it is but for anything with a secret's shape.
    return {ProblemText::redactShapes(text), std::nullopt, ownWordsAction};
}

std::string noAnswerReason(ConnectionFailure failure, const HubSignals& signals, platform::Date now) {
    ConnectionInput in;
    in.device = ConnectionDevice::mac;
    in.deviceOnline = signals.deviceOnline();
    in.failure = failure;
    in.updating = signals.updating(now);
    in.searched = signals.searched();
    return ConnectionState::view(in).reason;
}

}  // namespace

std::string errorDescription(const HubError& error, const HubSignals& signals, platform::Date now) {
    // These are exactly the two cases that plain() answers without coming back here; sending it
    // another one would make the two functions call each other without end.
    if (error.is<HubError::Server>() || error.is<HubError::Failing>()) return plain(error).words;
    if (error.is<HubError::Refused>()) return "Your Velto turned this app off. " + NotConnectedYet::turnedOffDetailMac();
    if (error.is<HubError::NotJoined>()) return std::string(NotConnectedYet::title);
    if (auto* n = std::get_if<HubError::NotSent>(&error.value))
        return std::string(n->anotherAccount ? HubError::foreignListenerWords : HubError::unknownListenerWords);
    if (error.is<HubError::Gateway>()) return noAnswerReason(ConnectionFailure::gateway, signals, now);
    return noAnswerReason(ConnectionFailure::noAnswer, signals, now);
}

std::string failureDescription(const HubFailure& failure) {
    if (auto* e = std::get_if<HubError>(&failure)) return errorDescription(*e);
    // A decoder's message may quote the reply's values.
    return ProblemText::redact(std::get<platform::json::DecodeError>(failure).message());
}

PlainProblem plain(const HubError& error) {
    if (auto* s = std::get_if<HubError::Server>(&error.value)) return fromText(s->text, std::nullopt);
    if (auto* f = std::get_if<HubError::Failing>(&error.value)) return fromText(f->text, ProblemAction::tryAgain);
    // The default arguments apply here, so the reason for a missing answer comes from the shared
    // signals at this moment.
    return {errorDescription(error), std::nullopt, std::nullopt};
}

std::optional<std::string> technicalText(const HubError& error) {
    if (auto* s = std::get_if<HubError::Server>(&error.value)) return s->text;
    if (auto* f = std::get_if<HubError::Failing>(&error.value)) return f->text;
    return std::nullopt;
}

PlainProblem plainProblem(std::string_view description, std::string words, std::optional<ProblemAction> action) {
    auto t = platform::trimWhitespace(description);
    std::optional<std::string> detail;
    // A blank description gives no detail at all, not an empty one.
    if (!t.empty()) detail = ProblemText::redact(t);
    return {std::move(words), std::move(detail), action};
}

PlainProblem plainProblem(const HubError& error, std::string words, std::optional<ProblemAction> action) {
    auto text = technicalText(error);
    // The text is still unredacted here; the overload it goes to hides the secrets.
    return plainProblem(text ? *text : errorDescription(error), std::move(words), action);
}

PlainProblem plainProblem(const HubFailure& failure, std::string words, std::optional<ProblemAction> action) {
    if (auto* e = std::get_if<HubError>(&failure)) return plainProblem(*e, std::move(words), action);
    return plainProblem(std::get<platform::json::DecodeError>(failure).message(), std::move(words), action);
}

}  // namespace velto::kit
