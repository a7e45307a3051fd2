#pragma once
// The chat engine's live link to the hub: the connection's observed state, the tasks that read the event
// stream and report presence, the pause before each reconnect, the frame that batches streamed pieces,
// and the paces of warming and presence per chat. The engine runs the live loop over it.
//
// Main loop only: every read and write of an observed field goes through the model base, which checks
// the thread in the debug build. Its own tasks hold it by a weak pointer from its factory.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Task.h"
#include "Platform/dispatch/WeakPtr.h"
#include "VeltoKit/chat/ChatEngineTypes.h"
#include "VeltoKit/chat/HeldNotices.h"
#include "VeltoKit/connection/ConnectionState.h"
#include "VeltoKit/foundation/HubEvent.h"

namespace velto::kit {

enum class LiveLinkField { connection, lostAt, dataAt, failure, deviceOnline, fit };

class ChatLiveLink {
public:
    using RetryPause = std::function<platform::Duration(int attempt, bool refused)>;
    // Where a batch of pieces, or one other event, goes.
    using Apply = std::function<void(std::vector<HubEvent>)>;

    ChatLiveLink(platform::MainLoop& loop, platform::Clock& clock, platform::Duration frame, RetryPause retryPause,
                 platform::Duration steadyAfter, Apply apply);
    ChatLiveLink(const ChatLiveLink&) = delete;
    ChatLiveLink& operator=(const ChatLiveLink&) = delete;

    void observe(std::function<void(LiveLinkField)> observer) { fields_.observe(std::move(observer)); }

    // Observed reads.
    HubConnection connection() const;
    const std::optional<platform::Date>& lostAt() const;
    const std::optional<platform::Date>& dataAt() const;
    ConnectionFailure failure() const;
    HubFit fit() const;
    const std::optional<bool>& deviceOnline() const;

    // The same, as the engine's own rules see them: no read is recorded.
    HubConnection heldConnection() const { return connection_; }
    bool live() const { return connection_ == HubConnection::live; }
    const std::optional<platform::Date>& heldLostAt() const { return lostAt_; }
    const std::optional<platform::Date>& heldDataAt() const { return dataAt_; }
    ConnectionFailure heldFailure() const { return failure_; }
    HubFit heldFit() const { return fit_; }
    const std::optional<bool>& heldDeviceOnline() const { return deviceOnline_; }

    // Observed writes: stored and told only when different.
    void setConnection(HubConnection v);
    void setLostAt(std::optional<platform::Date> v);
    void setDataAt(std::optional<platform::Date> v);
    void setFailure(ConnectionFailure v);
    void setFit(HubFit v);
    void setDeviceOnline(std::optional<bool> v);

    // Before every subscription: a lost or refused link keeps showing so while it retries.
    void markConnecting();
    // After a subscription ended; a refused one was marked already. The first loss time stays.
    void markLost(bool refused);
    // The live and presence tasks stop; the link counts as lost from now unless it already was.
    void pause();

    // One live event: pieces wait for the end of the frame, anything else goes alone after them.
    void receive(HubEvent event);
    // Hands the waiting pieces on now.
    void flushPieces();

    // The stream was heard now; `silent` tells whether it has been quiet for longer than `silentFor`.
    void heard() { heardAt_ = clock_.uptime(); }
    bool silent() const;
    // At most one warm call per chat per `warmEvery`: true when this one may go, and its time is taken.
    bool mayWarm(const std::string& chatID);
    // At most one presence report per chat per `presenceAtMost`, as `mayWarm`; `presented` takes the time
    // without asking (a chat marked read counts as presented).
    bool mayPresent(const std::string& chatID);
    void presented(const std::string& chatID) { presentAt_[chatID] = clock_.uptime(); }

    const RetryPause& retryPause() const { return retryPause_; }
    platform::Duration steadyAfter() const { return steadyAfter_; }

    static constexpr platform::Duration warmEvery{60};
    static constexpr platform::Duration presenceAtMost{20};
    static constexpr platform::Duration silentFor{20};

    // The live task that reads the event stream, the presence task, the pending reaction to a route
    // change, the loads the last catch-up started and the running resync; each empty when none runs.
    platform::Task liveTask;
    platform::Task presenceTask;
    platform::Task routeChange;
    platform::Task catchUpLoads;
    platform::Task resyncing;

private:
    void tell(LiveLinkField field) { fields_.tell(field); }
    void read(LiveLinkField field) const { fields_.read(field); }

    platform::MainLoop& loop_;
    platform::Clock& clock_;
    HubConnection connection_ = HubConnection::connecting;
    std::optional<platform::Date> lostAt_;
    std::optional<platform::Date> dataAt_;
    ConnectionFailure failure_ = ConnectionFailure::none;
    std::optional<bool> deviceOnline_;
    HubFit fit_ = HubFit::unknown;

    std::vector<HubEvent> pendingPieces_;
    platform::Task pieceFlush_;
    platform::Duration frame_;
    RetryPause retryPause_;
    platform::Duration steadyAfter_;
    std::optional<platform::Duration> heardAt_;
    std::map<std::string, platform::Duration, std::less<>> warmedAt_;
    std::map<std::string, platform::Duration, std::less<>> presentAt_;
    Apply apply_;

    HeldNotices<LiveLinkField> fields_;
    platform::WeakPtrFactory<ChatLiveLink> weak_{this};
};

}  // namespace velto::kit
