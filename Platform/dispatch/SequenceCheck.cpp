/*
 * Keeps the process-wide handler for wrong-thread use in one atomic pointer that is never null, so
 * a report can call it without checking first.
 */
#include "Platform/dispatch/SequenceCheck.h"

#include <cstdio>
#include <cstdlib>

namespace velto::platform {
namespace {

void stop(const char* what) {
    std::fprintf(stderr, "%s used from a thread other than its own\n", what ? what : "an object");
    std::abort();
}

std::atomic<SequenceFault> fault{&stop};

}  // namespace

SequenceFault setSequenceFault(SequenceFault next) { return fault.exchange(next ? next : &stop); }

void reportSequenceFault(const char* what) { fault.load()(what); }

}  // namespace velto::platform
