/*
 * Lets tests run code that talks to the hub without any connection. Both action overloads end in
 * one private method, so a test fills replies beforehand, in the order the calls will come, and
 * inspects calls afterwards. The greeting succeeds with no value, and the event stream is a
 * default-made one.
 */
#pragma once
// A HubAPI that records each action (name, input, time limit) and answers from a queue of replies.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "VeltoKit/hub/HubAPI.h"

namespace velto::test {

struct RecordingHub : kit::HubAPI {
    struct Call {
        std::string name;
        nlohmann::json input;
        std::optional<double> limit;  // seconds; none for the client's default
    };
    std::vector<Call> calls;
    std::deque<platform::Result<std::string, kit::HubFailure>> replies;

    asio::awaitable<platform::Result<std::optional<kit::HubHello>, kit::HubFailure>> hello() override {
        co_return std::optional<kit::HubHello>();
    }
    kit::HubEventStream events(asio::any_io_executor) override { return {}; }
    asio::awaitable<platform::Result<std::string, kit::HubFailure>> action(std::string name,
                                                                           nlohmann::json input) override {
        // An asio awaitable starts only when awaited, so the call is logged when the coroutine
        // runs, not when action() is invoked.
        co_return answer(std::move(name), std::move(input), std::nullopt);
    }
    asio::awaitable<platform::Result<std::string, kit::HubFailure>> action(std::string name, nlohmann::json input,
                                                                           platform::Duration limit) override {
        co_return answer(std::move(name), std::move(input), limit.count());
    }

private:
    platform::Result<std::string, kit::HubFailure> answer(std::string name, nlohmann::json input,
                                                          std::optional<double> limit) {
        // Logged before the queue is looked at, so a call answered with a queued failure is
        // recorded too.
        calls.push_back(Call{std::move(name), std::move(input), limit});
        // An empty queue is no error: the call succeeds with an empty JSON object, so a test
        // queues only the replies it cares about.
        if (replies.empty()) return std::string("{}");
        auto reply = std::move(replies.front());
        replies.pop_front();
        return reply;
    }
};

}  // namespace velto::test
