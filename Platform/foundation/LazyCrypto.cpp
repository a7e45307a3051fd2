/*
 * Binds libcrypto's calls once; a failed load is kept, never retried.
 */
#include "Platform/foundation/LazyCrypto.h"

namespace velto::platform {

const CryptoCalls* cryptoCalls() { return lazyCalls<CryptoCalls>("libcrypto.so.3"); }

}  // namespace velto::platform
