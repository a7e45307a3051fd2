/*
 * Runs the set-up fuzz check on hand-picked awkward inputs and on the stored fixtures, as ordinary
 * tests.
 */
#include <gtest/gtest.h>

#include "fuzz/SetupFuzzInput.h"
#include "tests/support/Fixtures.h"

TEST(SetupFuzzInput, TrickyInputsKeepEveryPromise) {
    // The last input is built with an explicit length because it starts with NUL bytes, at which a
    // plain conversion from a literal would stop.
    const std::string inputs[] = {
        "",
        "\n\n\r\n",
        "{\"stage\":\"failed\",\"error\":\"[hidden] vk_x /a/b ~ \\u2028 0x\"}\n",
        "{\"step\":\"https\",\"open\":\"javascript:alert(1)\"}\n{\"step\":\"https\",\"open\":\"HTTPS://a.example.org\"}\n",
        std::string("{\"say\":\"\xF0\x9F\x98") + "\"}\n{\"done\":true}\n\xFF\xFE",
        "A sentence! Another. " + std::string(400, 'w') + "\u2028second",
        "{\"steps\":[],\"nextStep\":null}",
        std::string("\0\0{\"stage\"\0", 10),
    };
    // An empty result means every promise held; otherwise the returned text shows up in the test
    // failure.
    for (const auto& input : inputs)
        EXPECT_EQ(velto::fuzz::runSetupInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()), "")
            << input;
}

// The inputs the set-up fuzzer starts from, replayed on every test run.
TEST(SetupFixtures, EveryInputKeepsEveryPromise) { velto::test::replayFixtures("setup", velto::fuzz::runSetupInput); }
