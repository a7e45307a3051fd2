// A device's vitals: the wire rules, the two shares, and reads from a loopback device.

#include "VeltoKit/status/VitalsReader.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>

#include "tests/fakes/FakeHub.h"
#include "tests/support/RunOnLoop.h"

namespace velto::kit {
namespace {

using platform::Duration;

TEST(Vitals, Decoding) {
    struct Case {
        const char* body;
        std::optional<Vitals> vitals;  // none: the read fails
    };
    // Memory is required: without a used amount of zero or more and a total above zero the whole
    // read fails. The processor and disk are extras, and a bad one is dropped without harming the
    // rest. The processor is held to 0 through 1, so 1.7 becomes 1 and -0.2 becomes 0. The disk is
    // kept or dropped as a pair, so a free amount without a usable total is not kept. Used memory
    // above the total, 9 of 8, is passed on as it came.
    const Case cases[] = {
        {R"({"memory":{"used":2,"total":8}})", Vitals{std::nullopt, 2, 8, std::nullopt, std::nullopt}},
        {R"({"processor":1.7,"memory":{"used":2,"total":8}})", Vitals{1, 2, 8, std::nullopt, std::nullopt}},
        {R"({"processor":-0.2,"memory":{"used":0,"total":8}})", Vitals{0, 0, 8, std::nullopt, std::nullopt}},
        {R"({"processor":"busy","memory":{"used":2,"total":8}})", Vitals{std::nullopt, 2, 8, std::nullopt, std::nullopt}},
        {R"({"processor":null,"memory":{"used":9,"total":8},"disk":{"free":90,"total":100}})", Vitals{std::nullopt, 9, 8, 90, 100}},
        {R"({"memory":{"used":2,"total":8},"disk":{"free":90,"total":0}})", Vitals{std::nullopt, 2, 8, std::nullopt, std::nullopt}},
        {R"({"memory":{"used":2,"total":8},"disk":{"free":90}})", Vitals{std::nullopt, 2, 8, std::nullopt, std::nullopt}},
        {R"({"memory":{"used":2,"total":8},"disk":{"free":"a lot","total":100}})", Vitals{std::nullopt, 2, 8, std::nullopt, std::nullopt}},
        {R"({"memory":{"used":2,"total":8},"disk":[90,100]})", Vitals{std::nullopt, 2, 8, std::nullopt, std::nullopt}},
        {R"({"memory":{"used":2,"total":0}})", std::nullopt},
        {R"({"memory":{"used":-1,"total":8}})", std::nullopt},
        {R"({"memory":{"total":8}})", std::nullopt},
        {R"({"memory":"8 GB"})", std::nullopt},
        {R"({"processor":0.5})", std::nullopt},
        {R"([])", std::nullopt},
    };
    for (const auto& c : cases) {
        auto read = Vitals::decoded(c.body);
        // Compares success first, and stops on a mismatch, so the value is read only when both
        // sides have one.
        ASSERT_EQ(read.ok(), c.vitals.has_value()) << c.body;
        if (read) {
            EXPECT_EQ(read.value(), *c.vitals) << c.body;
        }
    }
    auto empty = Vitals::decoded(R"({"memory":{"used":2,"total":0}})");
    ASSERT_FALSE(empty);
    // The error names the part of the reply at fault, so a zero total is told apart from a body
    // that isn't JSON.
    EXPECT_EQ(empty.error().description, "no memory size");
    EXPECT_EQ(empty.error().path, "memory");
}

TEST(Vitals, Shares) {
    EXPECT_DOUBLE_EQ((Vitals{std::nullopt, 2, 8, std::nullopt, std::nullopt}.memoryShare()), 0.25);
    // Decoding lets 9 of 8 through, so the share is where it is capped at 1.
    EXPECT_EQ((Vitals{std::nullopt, 9, 8, std::nullopt, std::nullopt}.memoryShare()), 1);
    EXPECT_EQ((Vitals{std::nullopt, 0, 0, std::nullopt, std::nullopt}.memoryShare()), 0);  // made by hand: no size
    EXPECT_EQ((Vitals{std::nullopt, 2, 8, std::nullopt, std::nullopt}.diskShare()), std::nullopt);
    EXPECT_EQ((Vitals{std::nullopt, 2, 8, 90, std::nullopt}.diskShare()), std::nullopt);
    EXPECT_EQ((Vitals{std::nullopt, 2, 8, 90, 0}.diskShare()), std::nullopt);
    // The disk share is the part in use, worked out from the free space: 90 free of 100 gives
    // about 0.1. The expectation is written as 1 - 0.9 to follow the same arithmetic.
    EXPECT_DOUBLE_EQ(*(Vitals{std::nullopt, 2, 8, 90, 100}.diskShare()), 1 - 0.9);
    // More free than the total would give 1 - 1.2, below zero, so the share stops at 0.
    EXPECT_EQ(*(Vitals{std::nullopt, 2, 8, 120, 100}.diskShare()), 0);
}

constexpr const char* goodBody = R"({"processor":0.5,"memory":{"used":2,"total":8}})";

// One loop, one loopback hub and one session for each test. The session is declared last, so this
// struct lets go of it before the hub and the loop are destroyed.
struct Device {
    platform::MainLoop loop;
    test::FakeHub device;
    std::shared_ptr<platform::HttpSession> session = [] {
        platform::HttpSession::Options o;
        o.threads = 2;
        // Uses the reader's own cap, so the session here has the same body limit the reader names.
        o.maxBody = VitalsReader::maxBody;
        return std::make_shared<platform::HttpSession>(o);
    }();

    std::optional<Vitals> read(const std::string& address, std::optional<std::string> key = std::nullopt,
                               Duration timeout = VitalsReader::timeLimit) {
        // The reader is gone before its read starts: the read holds what it needs.
        auto read = VitalsReader(*platform::Url::parse(address), std::move(key), session, timeout).read();
        // Moves the coroutine onto the loop and waits for its result; nullopt means the read came
        // to nothing, for whatever reason.
        return test::runOnLoop(loop, std::move(read));
    }
};

TEST(VitalsReader, ReadsApiVitalsUnderTheAddressAndSendsTheKeyOnlyWhenThereIsOne) {
    Device d;
    d.device.reply("GET", "/api/vitals", 200, goodBody);
    d.device.reply("GET", "/device/api/vitals", 200, goodBody);
    const Vitals expected{0.5, 2, 8, std::nullopt, std::nullopt};

    // No key is given here, and the request must then have no Authorization header at all, not an
    // empty one.
    EXPECT_EQ(d.read(d.device.address()), expected);
    auto plain = d.device.seen("/api/vitals");
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].method, "GET");
    EXPECT_FALSE(plain[0].has("Authorization"));

    // An address with a trailing slash and one without must lead to the same path. Both requests
    // are counted together below, so a doubled or missing slash would leave fewer than two.
    EXPECT_EQ(d.read(d.device.address() + "/device/", "vk_device"), expected);
    EXPECT_EQ(d.read(d.device.address() + "/device", "vk_device"), expected);
    auto based = d.device.seen("/device/api/vitals");
    ASSERT_EQ(based.size(), 2u);
    EXPECT_EQ(based[0].header("Authorization"), "Bearer vk_device");
    EXPECT_TRUE(d.device.seen("/api/v1/vitals").empty());
}

TEST(VitalsReader, AnythingButAGoodTwoHundredIsNothing) {
    struct Case {
        int status;
        std::string body;
    };
    // The 401 and 500 replies carry a body that would decode, so only their status can turn them
    // down. The two 200 replies with short bodies fail in decoding instead, one as JSON and one
    // for its zero memory total.
    const Case cases[] = {
        {204, ""}, {401, goodBody}, {500, goodBody}, {200, "not json"}, {200, R"({"memory":{"used":1,"total":0}})"},
        {200, std::string(VitalsReader::maxBody + 1, ' ')},
    };
    for (const auto& c : cases) {
        // A fresh hub and session for each case, so no earlier reply or open connection can answer
        // for this one.
        Device d;
        d.device.reply("GET", "/api/vitals", c.status, c.body);
        EXPECT_EQ(d.read(d.device.address(), "vk_device"), std::nullopt) << c.status << " " << c.body.substr(0, 20);
    }
}

TEST(VitalsReader, ARedirectIsNotFollowedAndTheKeyStaysHome) {
    Device d;
    test::FakeHub elsewhere;
    // The second hub would give a good answer, so a reader that followed the redirect would return
    // vitals and not nullopt.
    elsewhere.reply("GET", "/api/vitals", 200, goodBody);
    d.device.reply("GET", "/api/vitals", 302, "", {{"Location", elsewhere.address() + "/api/vitals"}});
    EXPECT_EQ(d.read(d.device.address(), "vk_device"), std::nullopt);
    // Not one request arrived, with or without the key, which is stronger than checking that the
    // header was missing.
    EXPECT_TRUE(elsewhere.seen().empty());
}

TEST(VitalsReader, ASilentDeviceRunsOutOfTime) {
    // Listens, never answers: the connection is made and then nothing comes.
    int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(silent, 0);
    // The zeroed address leaves the port at 0, so the system picks a free one; getsockname below
    // reads back which.
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    // Listening is enough for a connection to succeed, since the kernel completes it without an
    // accept. The time limit therefore has to cover waiting for the reply, not only connecting.
    ASSERT_EQ(::listen(silent, 4), 0);
    socklen_t length = sizeof at;
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&at), &length), 0);

    Device d;
    // A limit of 0.2 seconds, in real time, keeps the test short; the default would make it wait
    // out the reader's full limit.
    EXPECT_EQ(d.read("http://127.0.0.1:" + std::to_string(ntohs(at.sin_port)), "vk_device", Duration(0.2)),
              std::nullopt);
    ::close(silent);
}

TEST(VitalsReader, NoDeviceIsNothing) {
    Device d;
    // The address is taken while the hub is up, then the hub is stopped, so the read goes to a
    // port that was valid a moment ago.
    const std::string address = d.device.address();
    d.device.stop();
    EXPECT_EQ(d.read(address), std::nullopt);
}

}  // namespace
}  // namespace velto::kit
