#pragma once
// The model of the screen of Hermes's scheduled jobs on all of the user's computers. It holds the job
// list in a reader that reads every 30 s while a screen watches it.

#include <asio/awaitable.hpp>

#include <memory>

#include "Platform/foundation/Result.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubReader.h"
#include "VeltoKit/routines/HermesCronList.h"

namespace velto::kit {

// The action "hermes.cron.list" with an empty object.
asio::awaitable<platform::Result<HermesCronList, HubFailure>> hermesCronJobs(HubAPI& api);

// Main loop only.
class HermesCronModel {
public:
    static constexpr platform::Duration every{30};

    // A reader given in `list` is used as it is, so two models can share one. Otherwise one is made with
    // no first value that reads through `client`, failing as refused without one. Reads nothing yet.
    HermesCronModel(HubReaderContext context, std::shared_ptr<HubAPI> client,
                    std::shared_ptr<HubReader<HermesCronList>> list = nullptr);

    // Whether the last list read names any computer or job; false before the first read. Starts no
    // read; a view that shows it observes `list`.
    bool hermesIsHere() const { return list->value() && list->value()->hermesIsHere(); }

    const std::shared_ptr<HubReader<HermesCronList>> list;
    const std::shared_ptr<HubAPI> client;
};

}  // namespace velto::kit
