// Any bytes into the readers of hub stream events, chat threads, session updates, device vitals, the
// status snapshot, a computer's look and keyed devices, role and category words, the plan items that wait for the user, an item's work log, a project's hub replies,
// the optional modules' records and the feed's entries, blocked work, run cards and articles, the approval and secret
// replies, the to-dos, the inbox and notification answers, and the library's replies and naming rules.

#include "fuzz/ApprovalsFuzzInput.h"
#include "fuzz/DevicesFuzzInput.h"
#include "fuzz/FeedsFuzzInput.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/LibraryFuzzInput.h"
#include "fuzz/ModulesFuzzInput.h"
#include "fuzz/PlansFuzzInput.h"
#include "fuzz/ProjectsFuzzInput.h"
#include "fuzz/RecordsFuzzInput.h"
#include "fuzz/StatusFuzzInput.h"
#include "fuzz/TasksFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    velto::fuzz::stopOnBroken("records", velto::fuzz::runRecordsInput(data, size));
    velto::fuzz::stopOnBroken("records", velto::fuzz::runStatusInput(data, size));
    velto::fuzz::stopOnBroken("records", velto::fuzz::runModulesInput(data, size));
    velto::fuzz::stopOnBroken("records", velto::fuzz::runProjectsInput(data, size));
    velto::fuzz::stopOnBroken("records", velto::fuzz::runDevicesInput(data, size));
    velto::fuzz::stopOnBroken("records", velto::fuzz::runFeedsInput(data, size));
    velto::fuzz::stopOnBroken("records", velto::fuzz::runApprovalsInput(data, size));
    velto::fuzz::stopOnBroken("records", velto::fuzz::runTasksInput(data, size));
    velto::fuzz::stopOnBroken("records", velto::fuzz::runLibraryInput(data, size));
    return velto::fuzz::stopOnBroken("records", velto::fuzz::runPlansInput(data, size));
}
