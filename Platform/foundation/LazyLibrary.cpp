#include "Platform/foundation/LazyLibrary.h"

#include <dlfcn.h>

#include "Platform/foundation/Sanitizers.h"

#if defined(VELTO_ADDRESS_SANITIZER)
// A library opened here gets its data of each thread from malloc. clang 16's leak checker watches those
// blocks and takes one that starts 16 bytes into a page for a block of old C libraries, with its place
// and size just before it: it reads them from the allocator's own header and faults while it checks.
// Unwatched, what the blocks hold is still reached, as that of any other allocation.
extern "C" const char* __lsan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

namespace velto::platform::lazy {

void* open(const char* soname) { return ::dlopen(soname, RTLD_NOW | RTLD_LOCAL); }

void* symbol(void* library, const char* name) { return ::dlsym(library, name); }

}  // namespace velto::platform::lazy
