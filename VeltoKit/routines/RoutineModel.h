#pragma once
// The model behind the routines screens: the hub's routine list and one history reader per routine,
// the routine open in a detail view, the draft open in the editor, the routine waiting to be removed,
// and the routines whose run-now request is in flight. Changes show at once where they can and go to
// the hub under a clientId that a retry of the same change reuses.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include <asio/awaitable.hpp>

#include "Platform/dispatch/Model.h"
#include "Platform/dispatch/WeakPtr.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubReader.h"
#include "VeltoKit/routines/ChangeKeys.h"
#include "VeltoKit/routines/RoutineChoices.h"
#include "VeltoKit/routines/RoutineDraft.h"
#include "VeltoKit/routines/RoutineEngine.h"
#include "VeltoKit/routines/RoutineList.h"

namespace velto::kit {

// Main loop only. Made shared: its tasks hold it weakly, so one dropped mid-change takes no ending.
class RoutineModel {
public:
    static constexpr platform::Duration every{15};
    static constexpr platform::Duration historyEvery{10};

    // A reader given in `list` is used as it is; otherwise one reads every 15 s through `client`,
    // failing as not joined without one. Reads nothing yet.
    static std::shared_ptr<RoutineModel> create(HubReaderContext context, std::shared_ptr<HubAPI> client,
                                                std::shared_ptr<RoutineEngine> engine,
                                                std::shared_ptr<HubReader<RoutineList>> list = nullptr,
                                                ChangeKeys::ClientIds clientIds = {});

    const std::shared_ptr<HubReader<RoutineList>> list;
    const std::shared_ptr<HubAPI> client;
    const std::shared_ptr<RoutineEngine> engine;

    // Observed; an equal value tells nobody.
    const std::optional<std::string>& open() const { return open_.get(); }
    void setOpen(std::optional<std::string> id) { open_.set(std::move(id)); }
    const std::optional<RoutineDraft>& editing() const { return editing_.get(); }
    void setEditing(std::optional<RoutineDraft> draft) { editing_.set(std::move(draft)); }
    const std::optional<Routine>& removing() const { return removing_.get(); }
    void setRemoving(std::optional<Routine> routine) { removing_.set(std::move(routine)); }
    const std::set<std::string>& running() const { return running_.get(); }

    // The one reader of a routine's own list, made the first time it is asked for and kept.
    std::shared_ptr<HubReader<RoutineList>> history(const std::string& routineID);
    const std::map<std::string, std::shared_ptr<HubReader<RoutineList>>>& histories() const { return histories_; }
    const ChangeKeys& changeIDs() const { return changeIDs_; }

    // Every day at 9:00 in the device's zone, switched on.
    void newRoutine(const BotID& bot, std::optional<std::string> project);
    void edit(const Routine& routine);
    RoutineChoices choices(const RoutineDraft& draft) const;
    RoutineChoices choices(const Routine& routine) const;

    // None when saved (the editor closes after the list is read again), else the words to show.
    asio::awaitable<std::optional<std::string>> save(RoutineDraft draft);
    // These show what they can at once and send in a task; failures go to the engine's problem line.
    void setOn(const Routine& routine, bool on);
    void runNow(const Routine& routine);
    void newKey(const Routine& routine);
    void remove(const Routine& routine);

private:
    RoutineModel(HubReaderContext context, std::shared_ptr<HubAPI> client, std::shared_ptr<RoutineEngine> engine,
                 std::shared_ptr<HubReader<RoutineList>> list, ChangeKeys::ClientIds clientIds);

    template <class T, class Send>
    static asio::awaitable<platform::Result<T, HubFailure>> sendUnder(platform::WeakPtr<RoutineModel> weak, std::string key,
                                                                      Send send);
    static asio::awaitable<void> afterChange(platform::WeakPtr<RoutineModel> weak, std::string routineID);
    // Sends a change whose answer is the routine as it now stands, shows it or tells the failure, and
    // reads the lists again.
    template <class Send>
    static asio::awaitable<void> routineStep(platform::WeakPtr<RoutineModel> weak, std::string key, std::string routineID,
                                             Send send);
    static asio::awaitable<void> switchTask(platform::WeakPtr<RoutineModel> weak, Routine routine, bool on);
    static asio::awaitable<void> runTask(platform::WeakPtr<RoutineModel> weak, Routine routine);
    static asio::awaitable<void> keyTask(platform::WeakPtr<RoutineModel> weak, Routine routine);
    static asio::awaitable<void> removeTask(platform::WeakPtr<RoutineModel> weak, Routine routine);
    void tell(const HubFailure& failure);
    void putRunning(const std::string& id, bool in);

    HubReaderContext context_;
    ChangeKeys changeIDs_;
    std::map<std::string, std::shared_ptr<HubReader<RoutineList>>> histories_;
    // The one check that the properties share.
    platform::SequenceChecker sequence_;
    platform::Property<std::optional<std::string>> open_{sequence_};
    platform::Property<std::optional<RoutineDraft>> editing_{sequence_};
    platform::Property<std::optional<Routine>> removing_{sequence_};
    platform::Property<std::set<std::string>> running_{sequence_};
    platform::WeakPtrFactory<RoutineModel> weak_{this};
};

}  // namespace velto::kit
