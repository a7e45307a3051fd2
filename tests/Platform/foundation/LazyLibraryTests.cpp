#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

#include "Platform/foundation/LazyLibrary.h"

// Declared and never defined anywhere: no library has it.
extern "C" int velto_lazy_no_such_call(void);

namespace velto::platform {
namespace {

#define LIBC_CALLS(X) X(strlen) X(getpid)
VELTO_LAZY_CALLS(LibcCalls, LIBC_CALLS)
#define LIBC_AND_MORE(X) X(strlen) X(velto_lazy_no_such_call)
VELTO_LAZY_CALLS(LibcAndMore, LIBC_AND_MORE)
#define ELSEWHERE(X) X(strlen)
VELTO_LAZY_CALLS(Elsewhere, ELSEWHERE)

TEST(LazyLibrary, CallsAreBoundOnceOrNotAtAll) {
    const LibcCalls* libc = lazyCalls<LibcCalls>("libc.so.6");
    ASSERT_TRUE(libc);
    EXPECT_EQ(libc, lazyCalls<LibcCalls>("libc.so.6"));
    EXPECT_EQ(libc->strlen("seven!!"), 7u);
    EXPECT_EQ(libc->getpid(), ::getpid());

    EXPECT_FALSE(lazyCalls<LibcAndMore>("libc.so.6")) << "a call the library lacks";
    EXPECT_FALSE(lazyCalls<Elsewhere>("libvelto-no-such-library.so.1"));
}

}  // namespace
}  // namespace velto::platform
