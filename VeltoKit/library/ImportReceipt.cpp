#include "VeltoKit/library/ImportReceipt.h"

namespace velto::kit {

std::string_view rawValue(ImportReceipt::Result result) {
    switch (result) {
        case ImportReceipt::Result::added: return "added";
        case ImportReceipt::Result::alreadyHere: return "alreadyHere";
        case ImportReceipt::Result::skipped: return "skipped";
        case ImportReceipt::Result::failed: return "failed";
    }
    return "added";
}

std::optional<ImportReceipt::Result> importResult(std::string_view raw) {
    for (auto r : {ImportReceipt::Result::added, ImportReceipt::Result::alreadyHere, ImportReceipt::Result::skipped,
                   ImportReceipt::Result::failed})
        if (rawValue(r) == raw) return r;
    return std::nullopt;
}

}  // namespace velto::kit
