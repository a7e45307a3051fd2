#include "VeltoKit/routines/HermesCronModel.h"

#include <nlohmann/json.hpp>

namespace velto::kit {

asio::awaitable<platform::Result<HermesCronList, HubFailure>> hermesCronJobs(HubAPI& api) {
    co_return co_await api.actionAs<HermesCronList>("hermes.cron.list", nlohmann::ordered_json::object());
}

namespace {

std::shared_ptr<HubReader<HermesCronList>> madeReader(HubReaderContext context, std::shared_ptr<HubAPI> client) {
    HubReader<HermesCronList>::Read read =
        [client = std::move(client)]() -> asio::awaitable<platform::Result<HermesCronList, HubFailure>> {
        if (!client) co_return HubFailure(HubError::refused());
        co_return co_await hermesCronJobs(*client);
    };
    return HubReader<HermesCronList>::make(context, HermesCronModel::every, std::nullopt, std::move(read));
}

}  // namespace

HermesCronModel::HermesCronModel(HubReaderContext context, std::shared_ptr<HubAPI> client,
                                 std::shared_ptr<HubReader<HermesCronList>> list)
    : list(list ? std::move(list) : madeReader(context, client)), client(std::move(client)) {}

}  // namespace velto::kit
