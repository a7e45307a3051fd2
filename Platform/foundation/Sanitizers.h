#pragma once
// Whether this build runs under the address sanitizer (and its leak checker): GCC says so with
// __SANITIZE_ADDRESS__, clang 16 only through __has_feature, so a test of the one macro alone is always
// false under clang.

#if defined(__SANITIZE_ADDRESS__)
#define VELTO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELTO_ADDRESS_SANITIZER 1
#endif
#endif
