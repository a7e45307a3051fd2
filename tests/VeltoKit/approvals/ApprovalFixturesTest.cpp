/*
 * Feeds the stored inputs under the names records, plain and secrets back through the matching
 * fuzz entry functions, so the promises those functions check also run as ordinary tests.
 */
#include <gtest/gtest.h>

#include "fuzz/ApprovalsFuzzInput.h"
#include "fuzz/PlainFuzzInput.h"
#include "fuzz/SecretsFuzzInput.h"
#include "tests/support/Fixtures.h"

namespace velto {
namespace {

TEST(ApprovalFixtures, EveryRecordInputKeepsTheApprovalsPromises) {
    test::replayFixtures("records", fuzz::runApprovalsInput);
}

TEST(ApprovalFixtures, EveryPlainTextInputKeepsItsPromises) { test::replayFixtures("plain", fuzz::runPlainInput); }

TEST(ApprovalFixtures, EverySecretInputKeepsItsPromises) { test::replayFixtures("secrets", fuzz::runSecretsInput); }

}  // namespace
}  // namespace velto
