#pragma once
// The service browser of this machine: the Avahi daemon, reached through its client library, on a
// poll thread of its own per browse. Without a running daemon the browse fails at once.
// Started and cancelled from any thread; its handlers run on the poll thread.

#include <memory>

#include "VeltoKit/discovery/ServiceBrowser.h"

namespace velto::kit {

class AvahiBrowser final : public ServiceBrowser {
public:
    explicit AvahiBrowser(std::string serviceType);
    ~AvahiBrowser() override;
    AvahiBrowser(const AvahiBrowser&) = delete;
    AvahiBrowser& operator=(const AvahiBrowser&) = delete;

    void start(Handlers handlers) override;
    void cancel() override;

    static ServiceBrowserMaker maker();

    struct Core;

private:
    std::string type_;
    Core* core_ = nullptr;  // owned; freed once its poll thread has stopped
};

}  // namespace velto::kit
