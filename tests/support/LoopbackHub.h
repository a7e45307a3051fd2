#pragma once
// A real hub client talking to the loopback fake hub, on a test's loop, for the tests of hub calls.

#include <memory>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/net/HttpSession.h"
#include "VeltoKit/hub/HubClient.h"
#include "tests/fakes/FakeHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::test {

struct LoopbackHub {
    static constexpr const char* key = "vk_test_key_0123";

    platform::MainLoop loop;
    platform::ManualClock clock{loop, platform::Date{1'000'000}};
    kit::HubSignals signals;
    FakeHub hub;
    std::shared_ptr<platform::HttpSession> session;

    LoopbackHub() {
        platform::HttpSession::Options o;
        o.threads = 2;
        session = std::make_shared<platform::HttpSession>(o);
    }

    kit::HubClient client(bool lookOnly = false) {
        return kit::HubClient(*platform::Url::parse(hub.address()), key, session, lookOnly, nullptr, clock, signals);
    }

    template <class T>
    T run(asio::awaitable<T> work) { return runOnLoop(loop, std::move(work)); }

    // The one request the hub saw at `path`.
    FakeHub::Seen only(const std::string& path) const {
        auto seen = hub.seen(path);
        EXPECT_EQ(seen.size(), 1u) << path;
        return seen.empty() ? FakeHub::Seen{} : seen.back();
    }
};

// The hub client's own error of a failed call, or notJoined when it failed otherwise (or didn't fail).
template <class R>
kit::HubError hubErrorOf(const R& result) {
    EXPECT_FALSE(result.ok());
    if (result.ok() || !std::holds_alternative<kit::HubError>(result.error())) return kit::HubError::notJoined();
    return std::get<kit::HubError>(result.error());
}

// True when a call failed with the decoder's error.
template <class R>
bool failedToDecode(const R& result) {
    return !result.ok() && std::holds_alternative<platform::json::DecodeError>(result.error());
}

}  // namespace velto::test
