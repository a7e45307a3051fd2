/*
 * Pins the JSON form of a run reply: both keys are required text, an unknown key is ignored, and
 * writing puts runId first whatever order was read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/VeltoKit/foundation/RecordTesting.h"
#include "VeltoKit/feeds/RunReply.h"

using velto::kit::RunReply;

namespace {

TEST(RunReplyTest, ReadsStrictlyAndWritesBothKeys) {
    const RunReply r = velto::test::mustRead<RunReply>(R"({"routine":"Morning news","runId":"run-7","extra":1})");
    EXPECT_EQ(r, (RunReply{"run-7", "Morning news"}));
    EXPECT_EQ(velto::test::written(r), R"({"runId":"run-7","routine":"Morning news"})");
    EXPECT_EQ(velto::test::written(RunReply{}), R"({"runId":"","routine":""})");

    // One case each for a missing key, a number, a null and a list instead of an object.
    const std::vector<std::string> bad = {R"({"runId":"run-7"})", R"({"runId":7,"routine":"r"})",
                                          R"({"runId":"run-7","routine":null})", "[]"};
    for (const auto& text : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(velto::test::read<RunReply>(text));
    }
}

}  // namespace
