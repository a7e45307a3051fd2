#include "Platform/foundation/LazyLibrary.h"

#include <dlfcn.h>

namespace velto::platform::lazy {

void* open(const char* soname) { return ::dlopen(soname, RTLD_NOW | RTLD_LOCAL); }

void* symbol(void* library, const char* name) { return ::dlsym(library, name); }

}  // namespace velto::platform::lazy
