#pragma once
// A HubAPI for models' tests: records every call (its name, its input and its time limit) and answers
// from a table of reply texts, read with the same readers as the hub's replies.
//
// Names are the requirement's ("chats", "startChat", "send", ...), for named actions the action's own
// ("usage.read"), and for plain requests the method and the path ("GET api/v1/money"), whose input is
// the body (an empty object without one). A reply may be given for one input of a name. A name without a reply fails as a hub that doesn't offer it: HubError::server
// with "... is not on the list.". `events` gives the next scripted stream (a finished one when no script
// is left); `warm` and `networkChanged` only record.

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <asio/steady_timer.hpp>

#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubEventStream.h"

namespace velto::test {

class RecordingHub : public kit::HubAPI {
public:
    struct Call {
        std::string name;
        platform::json::Ordered input;  // the arguments by name; an action's input as given
        std::optional<platform::Duration> timeout;
        kit::HubAPI::Query query = {};  // a plain request's
        std::optional<kit::HubAPI::Reading> reading = {};  // a plain request's
    };

    // Out of line, so that a test builds one without the event records a script holds.
    RecordingHub();
    ~RecordingHub() override;

    // One subscription of the event stream: its events, then what it does after them.
    struct Script {
        enum class Then { staysOpen, ends, fails };
        std::vector<kit::HubEvent> events;
        Then then = Then::staysOpen;
        std::optional<kit::StreamFailure> failure;  // with fails

        // Stays open: more can come through `subscriptions`.
        static Script open(std::vector<kit::HubEvent> events);
        static Script ending(std::vector<kit::HubEvent> events);
        static Script failing(std::vector<kit::HubEvent> events, kit::StreamFailure failure);
    };
    // Each `events` call takes the next script, in order.
    void script(Script s);
    // The sources of the scripted streams given so far, in order, to feed the ones still open.
    std::vector<kit::HubEventStream::Source> subscriptions;

    // Reply texts by name; a failure is given as it is.
    std::map<std::string, platform::Result<std::string, kit::HubFailure>> replies;
    std::vector<Call> calls;

    void reply(const std::string& name, std::string text) { replies.insert_or_assign(name, std::move(text)); }
    void fail(const std::string& name, kit::HubFailure failure) { replies.insert_or_assign(name, std::move(failure)); }
    // Replies to one input of a name (the thread of one chat: "thread" with {"chatId": ...}); they come
    // before the name's own reply.
    void replyTo(const std::string& name, const platform::json::Ordered& input, std::string text) {
        repliesTo_.insert_or_assign({name, input.dump()}, std::move(text));
    }
    void failTo(const std::string& name, const platform::json::Ordered& input, kit::HubFailure failure) {
        repliesTo_.insert_or_assign({name, input.dump()}, std::move(failure));
    }
    // A plain request of the name is answered 404: none when read fresh, the status rule's failure when kept.
    void lacks(const std::string& name) { lacking_.insert(name); }
    // The calls of one name, in order.
    std::vector<Call> callsOf(const std::string& name) const;

    // Named actions of a held name are recorded at once and then wait, in order, until the test releases
    // them one at a time; each answers with the reply set when it is released. A caller cancelled while
    // it waits gets asio's operation_aborted thrown, as from the hub client.
    void hold(const std::string& name);
    // The oldest waiting call of the name goes on at the loop's next turn; false when none waits.
    bool release(const std::string& name);
    std::size_t waiting(const std::string& name) const;

    HubAPI::Call<std::optional<kit::HubHello>> hello() override;
    HubAPI::Call<std::vector<kit::Chat>> chats() override;
    HubAPI::Call<std::vector<kit::Chat>> archivedChats() override;
    HubAPI::Call<Done> unarchive(std::string chatId) override;
    HubAPI::Call<Done> archive(std::string chatId) override;
    HubAPI::Call<kit::ChatThread> thread(std::string chatId) override;
    HubAPI::Call<kit::ChatThread> thread(std::string chatId, Text after) override;
    HubAPI::Call<kit::ChatThread> startChat(kit::ChatStart start) override;
    HubAPI::Call<kit::ChatThread> send(kit::ChatSend message) override;
    HubAPI::Call<kit::Attachment> uploadPhoto(std::string jpeg, std::int64_t width, std::int64_t height) override;
    HubAPI::Call<Done> saveSettings(kit::ChatSettings settings, std::string chatId) override;
    HubAPI::Call<Done> markRead(std::string chatId) override;
    HubAPI::Call<Done> answer(std::string chatId, std::string requestId, std::string optionId, Text clientId) override;
    HubAPI::Call<Done> stop(std::string chatId, Text clientId) override;
    kit::HubEventStream events(asio::any_io_executor executor) override;
    HubAPI::Call<std::string> action(std::string name, platform::json::Ordered input) override;
    HubAPI::Call<std::optional<std::string>> request(Reading reading, std::string method, std::string path, Query query,
                                                     std::optional<platform::json::Ordered> body,
                                                     std::optional<platform::Duration> limit) override;

    HubAPI::Call<std::string> action(std::string name, platform::json::Ordered input, platform::Duration timeout) override;
    asio::awaitable<void> warm(std::string chatId) override;
    asio::awaitable<void> networkChanged() override;

private:
    platform::Result<std::string, kit::HubFailure> replyOf(const std::string& name) const;
    HubAPI::Call<std::string> heldReply(std::string name, platform::json::Ordered input,
                                        std::optional<platform::Duration> timeout);
    std::map<std::string, std::deque<std::shared_ptr<asio::steady_timer>>> held_;
    std::deque<Script> scripts_;
    std::set<std::string> lacking_;
    std::map<std::pair<std::string, std::string>, platform::Result<std::string, kit::HubFailure>> repliesTo_;

    // Records the call and gives its reply text.
    platform::Result<std::string, kit::HubFailure> take(std::string name, platform::json::Ordered input,
                                                        std::optional<platform::Duration> timeout = {});
    template <class T>
    platform::Result<T, kit::HubFailure> answerAs(std::string name, platform::json::Ordered input);
};

}  // namespace velto::test
