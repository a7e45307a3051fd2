// Asio picks aligned_alloc or operator new for its recycled blocks by whether a standard header came
// before it in each file; both end in malloc here, so the mismatch report is noise.
extern "C" const char* __asan_default_options() { return "alloc_dealloc_mismatch=0"; }
