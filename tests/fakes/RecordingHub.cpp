/*
 * Plays the hub's API for tests: calls are recorded with their arguments and answered from replies
 * that the test set up. The typed calls build a JSON input and go through answerAs, which has take
 * record the call and find the reply text, then decodes it into the result type. Named actions
 * skip the decoding and can be held until the test releases them, and request looks up its reply
 * by method and path. Event streams play prepared scripts, one per connection. The recorded calls,
 * replies and queues are plain members without a lock.
 */
#include "tests/fakes/RecordingHub.h"

#include <algorithm>

#include <asio/error.hpp>
#include <asio/redirect_error.hpp>
#include <asio/system_error.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "Platform/net/HttpSession.h"
#include "VeltoKit/connection/HubErrorRules.h"
#include "VeltoKit/foundation/Attachment.h"
#include "VeltoKit/foundation/BotID.h"
#include "VeltoKit/foundation/ChatThread.h"
#include "VeltoKit/foundation/GroupStart.h"
#include "VeltoKit/foundation/HubEvent.h"
#include "VeltoKit/hub/ChatSend.h"
#include "VeltoKit/hub/ChatStart.h"
#include "VeltoKit/hub/Empty.h"
#include "VeltoKit/hub/HubActionAs.h"
#include "VeltoKit/hub/HubHello.h"

namespace velto::test {

using kit::Attachment;
using kit::BotID;
using kit::ChatSettings;
using kit::ChatThread;
using kit::HubFailure;
using platform::Result;
using platform::json::Ordered;
using Text = kit::HubAPI::Text;

namespace {

// Attachments are recorded by id alone, in their order, so a test compares ids and not whole
// attachments.
Ordered ids(const std::vector<Attachment>& attachments) {
    Ordered out = Ordered::array();
    for (const auto& a : attachments) out.push_back(a.id);
    return out;
}

// Starts from an object, so empty settings are recorded as {} and not as null.
Ordered object(const ChatSettings& settings) {
    Ordered out = Ordered::object();
    for (const auto& [k, v] : settings) out[k] = v;
    return out;
}

// The arguments every start shares, after those that name the bots.
void startArguments(Ordered& out, const std::string& text, const Text& project, const Text& part,
                    const ChatSettings& settings, const std::vector<Attachment>& attachments, const Text& clientId,
                    const Text& computer) {
    out["text"] = text;
    platform::json::putOptional(out, "project", project);
    platform::json::putOptional(out, "part", part);
    out["settings"] = object(settings);
    out["attachments"] = ids(attachments);
    platform::json::putOptional(out, "clientId", clientId);
    platform::json::putOptional(out, "computer", computer);
}

// What goes in here is also what take() dumps to look for a reply to this exact input, so a new
// field changes which replies match.
Ordered sendArguments(const std::string& text, const std::vector<Attachment>& attachments, const std::string& chatId,
                      const Text& clientId, const Text& computer, std::optional<bool> slim, const Text& aboutRun) {
    Ordered out = Ordered::object();
    out["chatId"] = chatId;
    out["text"] = text;
    out["attachments"] = ids(attachments);
    platform::json::putOptional(out, "clientId", clientId);
    platform::json::putOptional(out, "computer", computer);
    platform::json::putOptional(out, "slim", slim);
    platform::json::putOptional(out, "aboutRun", aboutRun);
    return out;
}

// The base for the calls about one chat; callers add their other arguments to it.
Ordered chat(const std::string& chatId) {
    Ordered out = Ordered::object();
    out["chatId"] = chatId;
    return out;
}

}  // namespace

RecordingHub::RecordingHub() = default;
RecordingHub::~RecordingHub() = default;

// After its events the stream is neither ended nor failed, so a test can go on feeding it through
// `subscriptions`.
RecordingHub::Script RecordingHub::Script::open(std::vector<kit::HubEvent> events) {
    return {std::move(events), Then::staysOpen, {}};
}
RecordingHub::Script RecordingHub::Script::ending(std::vector<kit::HubEvent> events) {
    return {std::move(events), Then::ends, {}};
}
RecordingHub::Script RecordingHub::Script::failing(std::vector<kit::HubEvent> events, kit::StreamFailure failure) {
    return {std::move(events), Then::fails, std::move(failure)};
}

// Scripts queue up, and each call of events() uses the oldest one.
void RecordingHub::script(Script s) { scripts_.push_back(std::move(s)); }

// Gives copies in the order the calls came, so later calls don't change a result that a test
// holds.
std::vector<RecordingHub::Call> RecordingHub::callsOf(const std::string& name) const {
    std::vector<Call> out;
    for (const auto& c : calls)
        if (c.name == name) out.push_back(c);
    return out;
}

// A reply set for this name with this exact input wins over the one set for the name alone.
Result<std::string, HubFailure> RecordingHub::take(std::string name, Ordered input,
                                                   std::optional<platform::Duration> timeout) {
    // Looked up before the next line moves `input` away. Recording the call doesn't touch this
    // map, so the iterator stays good.
    auto given = repliesTo_.find({name, input.dump()});
    calls.push_back(Call{name, std::move(input), timeout});
    if (given != repliesTo_.end()) return given->second;
    return replyOf(name);
}

// A reply isn't used up: the same one answers until the test changes it. A name without one gives
// a server error that names it, so a forgotten reply shows up as a failed call.
Result<std::string, HubFailure> RecordingHub::replyOf(const std::string& name) const {
    auto it = replies.find(name);
    if (it == replies.end()) return HubFailure(kit::HubError::server(name + " is not on the list."));
    return it->second;
}

// There are three ways out: a failure set as the reply is passed on, text that doesn't decode as T
// becomes a failure of its own, and otherwise the value is returned. Replies for typed calls must
// therefore be JSON of the right shape.
template <class T>
Result<T, HubFailure> RecordingHub::answerAs(std::string name, Ordered input) {
    auto text = take(std::move(name), std::move(input));
    if (!text) return text.error();
    auto read = platform::json::decode<T>(text.value());
    if (!read) return HubFailure(read.error());
    return std::move(read).value();
}

namespace {
// Drops the value but keeps the failure. The reply has been decoded by then, so a call that
// returns nothing still needs a reply that reads as kit::Empty.
template <class R>
Result<platform::Done, HubFailure> done(const R& read) {
    if (!read) return read.error();
    return platform::Done{};
}
}  // namespace

// Calls without arguments are recorded with an empty object as their input.
kit::HubAPI::Call<std::optional<kit::HubHello>> RecordingHub::hello() {
    co_return answerAs<std::optional<kit::HubHello>>("hello", Ordered::object());
}

kit::HubAPI::Call<std::vector<kit::Chat>> RecordingHub::chats() {
    co_return answerAs<std::vector<kit::Chat>>("chats", Ordered::object());
}

kit::HubAPI::Call<std::vector<kit::Chat>> RecordingHub::archivedChats() {
    co_return answerAs<std::vector<kit::Chat>>("archivedChats", Ordered::object());
}

kit::HubAPI::Call<platform::Done> RecordingHub::unarchive(std::string chatId) {
    co_return done(answerAs<kit::Empty>("unarchive", chat(chatId)));
}

kit::HubAPI::Call<platform::Done> RecordingHub::archive(std::string chatId) {
    co_return done(answerAs<kit::Empty>("archive", chat(chatId)));
}

kit::HubAPI::Call<ChatThread> RecordingHub::thread(std::string chatId) {
    co_return answerAs<ChatThread>("thread", chat(chatId));
}

// The chat starts with either a group or a single bot, and only the bot form has a "bot" field.
kit::HubAPI::Call<ChatThread> RecordingHub::startChat(kit::ChatStart start) {
    Ordered in = Ordered::object();
    // Assigning the group's JSON replaces the whole object, so the shared arguments must be added
    // after it or they would be lost.
    if (const auto* group = std::get_if<kit::GroupStart>(&start.with))
        in = group->toJson();
    else
        in["bot"] = std::get<BotID>(start.with).rawValue();
    startArguments(in, start.text, start.project, start.part, start.settings, start.attachments, start.clientId,
                   start.computer);
    co_return answerAs<ChatThread>("startChat", std::move(in));
}

// `slim` is passed on as true or as no value, never as false.
kit::HubAPI::Call<ChatThread> RecordingHub::send(kit::ChatSend m) {
    co_return answerAs<ChatThread>("send", sendArguments(m.text, m.attachments, m.chatId, m.clientId, m.computer,
                                                         m.slim ? std::optional<bool>(true) : std::nullopt, m.aboutRun));
}

// The photo's bytes go into the input whole, so a test can compare them with what it gave.
kit::HubAPI::Call<Attachment> RecordingHub::uploadPhoto(std::string jpeg, std::int64_t width, std::int64_t height) {
    Ordered in = Ordered::object();
    in["jpeg"] = jpeg;
    in["width"] = width;
    in["height"] = height;
    co_return answerAs<Attachment>("uploadPhoto", std::move(in));
}

// The recorded input has the chat's id beside a nested settings object.
kit::HubAPI::Call<platform::Done> RecordingHub::saveSettings(ChatSettings settings, std::string chatId) {
    Ordered in = chat(chatId);
    in["settings"] = object(settings);
    co_return done(answerAs<kit::Empty>("saveSettings", std::move(in)));
}

kit::HubAPI::Call<platform::Done> RecordingHub::markRead(std::string chatId) {
    co_return done(answerAs<kit::Empty>("markRead", chat(chatId)));
}

kit::HubAPI::Call<platform::Done> RecordingHub::answer(std::string chatId, std::string requestId, std::string optionId,
                                                       Text clientId) {
    Ordered in = chat(chatId);
    in["requestId"] = requestId;
    in["optionId"] = optionId;
    platform::json::putOptional(in, "clientId", clientId);
    co_return done(answerAs<kit::Empty>("answer", std::move(in)));
}

kit::HubAPI::Call<platform::Done> RecordingHub::stop(std::string chatId, Text clientId) {
    Ordered in = chat(chatId);
    platform::json::putOptional(in, "clientId", clientId);
    co_return done(answerAs<kit::Empty>("stop", std::move(in)));
}

// Recorded before looking for a script, so a connection that finds none is counted too. It then
// gets a default stream and adds nothing to `subscriptions`.
kit::HubEventStream RecordingHub::events(asio::any_io_executor executor) {
    calls.push_back(Call{"events", Ordered::object(), std::nullopt});
    if (scripts_.empty()) return {};
    Script s = std::move(scripts_.front());
    scripts_.pop_front();
    auto [stream, source] = kit::HubEventStream::fed(std::move(executor));
    // Pushed ahead of the end or failure below, so the script's events come first in the stream.
    for (auto& e : s.events) source.push(std::move(e));
    if (s.then == Script::Then::ends) source.end();
    // A failing script that names no failure fails as an unreachable hub.
    if (s.then == Script::Then::fails) source.fail(s.failure.value_or(kit::HubError::unreachable()));
    // Kept for ended and failed scripts as well, so the n-th entry belongs to the n-th script
    // played.
    subscriptions.push_back(source);
    return std::move(stream);
}

// A held name goes to heldReply, which does its own recording; going through take as well would
// record the call twice.
kit::HubAPI::Call<std::string> RecordingHub::action(std::string name, Ordered input) {
    if (held_.count(name)) co_return co_await heldReply(std::move(name), std::move(input), std::nullopt);
    co_return take(std::move(name), std::move(input));
}

kit::HubAPI::Call<std::string> RecordingHub::action(std::string name, Ordered input, platform::Duration timeout) {
    if (held_.count(name)) co_return co_await heldReply(std::move(name), std::move(input), timeout);
    co_return take(std::move(name), std::move(input), timeout);
}

// The lookup name is the method and path, such as "GET /a". The query isn't part of it, so one
// reply serves every query on that path.
kit::HubAPI::Call<std::optional<std::string>> RecordingHub::request(Reading reading, std::string method, std::string path,
                                                                    Query query, std::optional<Ordered> body,
                                                                    std::optional<platform::Duration> limit) {
    std::string name = method + " " + path;
    // A missing body is recorded as an empty object, so the record doesn't tell it from an empty
    // one.
    calls.push_back(Call{name, body ? std::move(*body) : Ordered::object(), limit, std::move(query), reading});
    if (lacking_.count(name)) {
        // A path the hub lacks is a success without a value for a fresh reading. Any other reading
        // gets the failure that kit::checkStatus makes of a 404, so the rule isn't repeated here.
        if (reading == Reading::fresh) co_return std::optional<std::string>{};
        platform::HttpResponse notFound;
        notFound.status = 404;
        const std::string nothing;
        co_return HubFailure(*kit::checkStatus(&notFound, &nothing));
    }
    auto reply = replyOf(name);
    if (!reply) co_return reply.error();
    co_return std::optional<std::string>(std::move(reply).value());
}

// An entry in the map, even with an empty queue, is what marks a name as held.
void RecordingHub::hold(const std::string& name) { held_[name]; }

// Lets the oldest waiting call go on, and returns false when none waits. The name stays held, so
// calls made afterwards wait as well. The gate leaves the queue here, before its call resumes, so
// a second release reaches the next call.
bool RecordingHub::release(const std::string& name) {
    auto it = held_.find(name);
    if (it == held_.end() || it->second.empty()) return false;
    auto gate = std::move(it->second.front());
    it->second.pop_front();
    gate->cancel();
    return true;
}

// A name that isn't held counts as 0 and is not added to the map, which would make it held.
std::size_t RecordingHub::waiting(const std::string& name) const {
    auto it = held_.find(name);
    return it == held_.end() ? 0 : it->second.size();
}

// Records the call before it waits, so a test can see it while it is still pending. The timer is
// set to the furthest time there is and serves only as a gate to be cancelled.
kit::HubAPI::Call<std::string> RecordingHub::heldReply(std::string name, Ordered input,
                                                      std::optional<platform::Duration> timeout) {
    calls.push_back(Call{name, std::move(input), timeout});
    auto gate = std::make_shared<asio::steady_timer>(co_await asio::this_coro::executor,
                                                     asio::steady_timer::time_point::max());
    held_[name].push_back(gate);
    // Released, or the caller was cancelled: a cancelled call throws, as the hub client's does.
    asio::error_code released;
    // Release and a cancelled caller both end the wait with an error. Taking it in a variable
    // keeps a release from throwing; the state below tells the two apart.
    co_await gate->async_wait(asio::redirect_error(asio::use_awaitable, released));
    auto& queue = held_[name];
    queue.erase(std::remove(queue.begin(), queue.end(), gate), queue.end());  // a cancelled caller's
    // Release cancels only the timer and leaves this state at none, while cancelling the caller
    // sets it.
    auto state = co_await asio::this_coro::cancellation_state;
    if (state.cancelled() != asio::cancellation_type::none) throw asio::system_error(asio::error::operation_aborted);
    // Chosen after the wait, so a test can set or change the reply while the call is held. It goes
    // by name alone, without regard to the input.
    co_return replyOf(name);
}

// Recorded under the same name as the call without `after`, so both share the reply set for
// "thread".
kit::HubAPI::Call<ChatThread> RecordingHub::thread(std::string chatId, Text after) {
    Ordered in = chat(chatId);
    platform::json::putOptional(in, "after", after);
    co_return answerAs<ChatThread>("thread", std::move(in));
}

// Needs no reply and can't fail. The body of an asio awaitable runs only once awaited, so one that
// is dropped leaves no record.
asio::awaitable<void> RecordingHub::warm(std::string chatId) {
    calls.push_back(Call{"warm", chat(chatId), std::nullopt});
    co_return;
}

// Leaves a record and does nothing else: open streams and held calls stay as they are.
asio::awaitable<void> RecordingHub::networkChanged() {
    calls.push_back(Call{"networkChanged", Ordered::object(), std::nullopt});
    co_return;
}

}  // namespace velto::test
