#pragma once
// The model of the screen of Hermes's scheduled jobs on all of the user's computers: the job list (read
// every 30 s while a screen watches it), the draft in the editor, the job waiting to be removed, the
// jobs being run or switched, what the hub said about each job, one problem line, and a job on its way
// into a hub routine. Changes show at once where they can and go to the hub under a clientId that a
// retry of the same change reuses.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <asio/awaitable.hpp>

#include "Platform/dispatch/Model.h"
#include "Platform/dispatch/WeakPtr.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubReader.h"
#include "VeltoKit/routines/ChangeKeys.h"
#include "VeltoKit/routines/HermesCronDraft.h"
#include "VeltoKit/routines/HermesCronList.h"
#include "VeltoKit/routines/HermesMove.h"

namespace velto::kit {

// The action "hermes.cron.list" with an empty object.
asio::awaitable<platform::Result<HermesCronList, HubFailure>> hermesCronJobs(HubAPI& api);

// Main loop only. Made shared: its tasks hold it weakly, so one dropped mid-change takes no ending.
class HermesCronModel {
public:
    static constexpr platform::Duration every{30};

    // A reader given in `list` is used as it is, so two models can share one. Otherwise one is made with
    // no first value that reads through `client`, failing as not joined without one. Reads nothing yet.
    static std::shared_ptr<HermesCronModel> create(HubReaderContext context, std::shared_ptr<HubAPI> client,
                                                   std::shared_ptr<HubReader<HermesCronList>> list = nullptr,
                                                   ChangeKeys::ClientIds clientIds = {});

    // Whether the last list read names any computer or job; false before the first read. Starts no
    // read; a view that shows it observes `list`.
    bool hermesIsHere() const { return list->value() && list->value()->hermesIsHere(); }

    const std::shared_ptr<HubReader<HermesCronList>> list;
    const std::shared_ptr<HubAPI> client;
    // Called with the routine a confirmed move made; it may drop the model.
    std::function<void(const Routine&)> moved;

    // Observed; an equal value tells nobody.
    const std::optional<HermesCronDraft>& editing() const { return editing_.get(); }
    void setEditing(std::optional<HermesCronDraft> draft) { editing_.set(std::move(draft)); }
    const std::optional<HermesCronJob>& removing() const { return removing_.get(); }
    void setRemoving(std::optional<HermesCronJob> job) { removing_.set(std::move(job)); }
    // Job ids whose run-now request is in flight.
    const std::set<std::string>& running() const { return running_.get(); }
    // The state asked for, by job id, while a switch is in flight.
    const std::map<std::string, bool>& switching() const { return switching_.get(); }
    // The hub's last sentence about each job, by job id.
    const std::map<std::string, std::string>& said() const { return said_.get(); }
    // Only the model sets it; the screen clears it.
    const std::optional<std::string>& problem() const { return problem_.get(); }
    void setProblem(std::optional<std::string> problem) { problem_.set(std::move(problem)); }
    const std::optional<HermesMove>& moving() const { return moving_.get(); }
    // Setting none cancels the move.
    void setMoving(std::optional<HermesMove> move) { moving_.set(std::move(move)); }
    const ChangeKeys& changeIDs() const { return changeIDs_; }

    void newJob(std::string profile, std::optional<std::string> machine);
    void edit(const HermesCronJob& job);
    // The Hermes profiles of a computer (the list's first one when none is given); "default" alone
    // before the first read.
    std::vector<std::string> bots(const std::optional<std::string>& machine) const;
    bool isOn(const HermesCronJob& job) const;

    // None when saved (the editor closes after the list is read again), else the words to show.
    asio::awaitable<std::optional<std::string>> save(HermesCronDraft draft);
    // These show what they can at once and send in a task; failures go to `problem`.
    void setOn(const HermesCronJob& job, bool on);
    void runNow(const HermesCronJob& job);
    void remove(const HermesCronJob& job);

    // Opens a move of the job with its own bot and reads the preview in a task.
    void startMove(const HermesCronJob& job);
    asio::awaitable<void> readMove();
    void moveBot(const BotID& bot);
    // The hub's answer, or none when nothing was sent or the send failed. Only a move the hub calls
    // done reaches `moved`; any answer closes the move.
    asio::awaitable<std::optional<HermesMoveResult>> confirmMove();

private:
    HermesCronModel(HubReaderContext context, std::shared_ptr<HubAPI> client,
                    std::shared_ptr<HubReader<HermesCronList>> list, ChangeKeys::ClientIds clientIds);

    using Weak = platform::WeakPtr<HermesCronModel>;
    // `change` tells a repeat from another change under the key: an equal one is a repeat (the draft of a
    // save, the lastRunAt of a run, the bot of a move; none for a switch or a removal).
    template <class T, class Send, class Change>
    static asio::awaitable<platform::Result<T, HubFailure>> sendUnder(Weak weak, std::string key, Send send,
                                                                     Change change);
    template <class Send, class Change>
    static asio::awaitable<bool> jobStep(Weak weak, std::string key, HermesCronJob job, Send send, Change change);
    static asio::awaitable<void> switchTask(Weak weak, HermesCronJob job, bool on);
    static asio::awaitable<void> runTask(Weak weak, HermesCronJob job);
    static asio::awaitable<void> removeTask(Weak weak, HermesCronJob job);
    static asio::awaitable<void> readMoveTask(Weak weak);
    static asio::awaitable<std::optional<HermesMoveResult>> confirmTask(Weak weak);
    void putSaid(const std::string& id, std::optional<std::string> words);
    void putSwitching(const std::string& id, std::optional<bool> on);
    void putRunning(const std::string& id, bool in);

    HubReaderContext context_;
    ChangeKeys changeIDs_;
    // The one check that the properties share.
    platform::SequenceChecker sequence_;
    platform::Property<std::optional<HermesCronDraft>> editing_{sequence_};
    platform::Property<std::optional<HermesCronJob>> removing_{sequence_};
    platform::Property<std::set<std::string>> running_{sequence_};
    platform::Property<std::map<std::string, bool>> switching_{sequence_};
    platform::Property<std::map<std::string, std::string>> said_{sequence_};
    platform::Property<std::optional<std::string>> problem_{sequence_};
    platform::Property<std::optional<HermesMove>> moving_{sequence_};
    platform::WeakPtrFactory<HermesCronModel> weak_{this};
};

}  // namespace velto::kit
