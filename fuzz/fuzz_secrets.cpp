// Any bytes into the sealed-secret readers, the Base64 decoder, the key parse, the opener and the seal.

#include "fuzz/FuzzTarget.h"
#include "fuzz/SecretsFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return velto::fuzz::stopOnBroken("secrets", velto::fuzz::runSecretsInput(data, size));
}
