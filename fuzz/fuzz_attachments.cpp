// Any bytes into the attachment kinds, safe names and file names, and the bot feed's text shaping.

#include "fuzz/AttachmentsFuzzInput.h"
#include "fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return velto::fuzz::stopOnBroken("attachments", velto::fuzz::runAttachmentsInput(data, size));
}
