// A library with data of its own in every thread, which the tests open after start as the program opens
// its image, archive and transport libraries.

namespace {
thread_local unsigned char threadData[32];
}  // namespace

// This thread's block of the library's data, made on its first use in the thread.
extern "C" __attribute__((visibility("default"))) void* velto_thread_data() { return threadData; }
