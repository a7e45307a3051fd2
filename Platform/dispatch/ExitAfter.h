#pragma once
// The last resort of a process that must end: once `delay` has passed on the monotonic clock, the process
// ends with `status`, whatever it is doing then, also when its exit has begun and hangs (in a static's
// destructor, in an atexit handler, in the exit gate's wait). The wait is a thread of its own that
// nothing joins and that touches no static, so exit can neither stop it nor pull anything from under it.
// Any thread.

#include "Platform/foundation/DateValue.h"

namespace velto::platform {

// False when no thread could be started for it.
bool exitAfter(Duration delay, int status);

}  // namespace velto::platform
