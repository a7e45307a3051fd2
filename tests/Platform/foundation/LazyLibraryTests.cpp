#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "Platform/foundation/LazyLibrary.h"
#include "Platform/foundation/Sanitizers.h"

#if defined(VELTO_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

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

#if defined(VELTO_ADDRESS_SANITIZER)
// Makes threads until one's block of the library's data starts 16 bytes into a page, checks for leaks
// while that thread lives, and ends: 0 once checked, 2 when no block ever lay there.
[[noreturn]] void checkLeaksWhileABlockStartsAt16(void* (*threadData)()) {
    bool checked = false;
    for (int made = 0; made < 20000 && !checked; ++made) {
        std::thread([&] {
            if (reinterpret_cast<std::uintptr_t>(threadData()) % 4096 != 16) return;
            __lsan_do_recoverable_leak_check();
            checked = true;
        }).join();
    }
    std::_Exit(checked ? 0 : 2);
}
#endif

// The leak checker reads every thread's data, that of a library opened after start too. The checker of
// clang 16 takes a block of it that starts 16 bytes into a page for one with its place and size written
// just before it, as old C libraries had, and reads them from the allocator's own header there: it
// faulted, and a program whose tests had all passed ended in its fatal error.
TEST(LazyLibraryDeathTest, TheLeakCheckSurvivesALateLibrarysThreadDataAnywhere) {
#if !defined(VELTO_ADDRESS_SANITIZER)
    GTEST_SKIP() << "only the sanitized build checks for leaks";
#else
    void* library = lazy::open(VELTO_THREAD_DATA_LIBRARY);
    ASSERT_TRUE(library) << VELTO_THREAD_DATA_LIBRARY;
    auto threadData = reinterpret_cast<void* (*)()>(lazy::symbol(library, "velto_thread_data"));
    ASSERT_TRUE(threadData);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(checkLeaksWhileABlockStartsAt16(threadData), ::testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
}  // namespace velto::platform
