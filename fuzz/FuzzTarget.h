#pragma once
// What every fuzz target does with a broken promise: says which, then stops so the fuzzer keeps the input.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace velto::fuzz {

inline int stopOnBroken(const char* target, const std::string& broken) {
    if (broken.empty()) return 0;
    std::fprintf(stderr, "%s: %s\n", target, broken.c_str());
    std::abort();
}

}  // namespace velto::fuzz
