/*
 * Replays the "library" fixtures through runLibraryInput, the function declared with the library's
 * fuzz input.
 */
#include <gtest/gtest.h>

#include "fuzz/LibraryFuzzInput.h"
#include "tests/support/Fixtures.h"

namespace velto {
namespace {

TEST(LibraryFixtures, EveryInputKeepsItsPromises) { test::replayFixtures("library", fuzz::runLibraryInput); }

}  // namespace
}  // namespace velto
