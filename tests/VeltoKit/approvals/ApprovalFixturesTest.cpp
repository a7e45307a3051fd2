#include <gtest/gtest.h>

#include "fuzz/ApprovalsFuzzInput.h"
#include "fuzz/SecretsFuzzInput.h"
#include "tests/support/Fixtures.h"

namespace velto {
namespace {

TEST(ApprovalFixtures, EveryRecordInputKeepsTheApprovalsPromises) {
    test::replayFixtures("records", fuzz::runApprovalsInput);
}

TEST(ApprovalFixtures, EverySecretInputKeepsItsPromises) { test::replayFixtures("secrets", fuzz::runSecretsInput); }

}  // namespace
}  // namespace velto
