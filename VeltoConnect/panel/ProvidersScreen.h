#pragma once
// The first run's providers screen: one card per provider, a details section with commands and program
// output, and the way on. While it shows, `ProvidersRefresh` keeps the providers model fresh. Main loop only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "Platform/dispatch/Task.h"
#include "Platform/ui/Node.h"
#include "Platform/ui/ViewState.h"
#include "VeltoConnect/panel/Panel.h"
#include "VeltoConnect/providers/ProviderRow.h"

namespace velto::connect {

class ProvidersModel;
class ImageBook;

// The rows of the screen for the panel's bot lines, in their order.
std::vector<ProviderRow> providerRows(const Panel& panel, const ProvidersModel& model, platform::Date now);

struct StepHeader {
    static constexpr std::string_view viewName = "StepHeader";
    std::string title;
    std::string line;
    ui::Node body() const;
};

struct DetailsToggle {
    static constexpr std::string_view viewName = "DetailsToggle";
    bool open = false;
    std::function<void(bool)> setOpen;
    std::string label;
    ui::Node body() const;
};

struct DetailsBox {
    static constexpr std::string_view viewName = "DetailsBox";
    ProviderRow row;
    ProvidersModel* model = nullptr;
    ui::Node body(ui::ViewState& state) const;
};

struct ProvidersScreen {
    static constexpr std::string_view viewName = "ProvidersScreen";
    Panel panel;
    ProvidersModel* model = nullptr;
    ImageBook* images = nullptr;
    // Why the background jobs aren't running, when they couldn't be started.
    std::optional<std::string> jobsTrouble = std::nullopt;
    ui::Node body(ui::ViewState& state) const;
};

// The screen's tasks while it shows: a pass (settle, then look) at once and 10 s after each pass ends,
// restarted at once when the providers change or the application becomes active; and, on the test
// desktop, the test switches a second after it first shows.
class ProvidersRefresh {
public:
    static constexpr platform::Duration pause{10};

    explicit ProvidersRefresh(ProvidersModel& model);
    ~ProvidersRefresh();
    ProvidersRefresh(const ProvidersRefresh&) = delete;
    ProvidersRefresh& operator=(const ProvidersRefresh&) = delete;

    // The screen shows these words now (its first showing starts the tasks).
    void show(const Panel& panel);
    // The application became active again.
    void becameActive();
    // The screen went away: every task stops.
    void hide();

    // The bot ids joined by commas, "#", and the number of activations.
    const std::string& key() const { return key_; }
    std::size_t passes() const { return passes_; }

private:
    asio::awaitable<void> passes(std::shared_ptr<bool> alive);
    asio::awaitable<void> testSwitches(std::shared_ptr<bool> alive);
    void runTestStep(const std::string& action, const std::string& bot);
    std::string keyNow() const;

    ProvidersModel& model_;
    Panel panel_;
    int activations_ = 0;
    std::string key_;
    bool shown_ = false;
    std::size_t passes_ = 0;
    platform::Task loop_;
    std::vector<platform::Task> tasks_;
    std::shared_ptr<bool> alive_;
};

}  // namespace velto::connect
