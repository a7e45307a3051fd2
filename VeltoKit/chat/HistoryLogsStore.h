#pragma once
// The model of the history screen: the hub's saved chats (searchable, openable one at a time) and its
// problem log (optionally problems only), each kept by a periodic reader; it can also run on fixed
// sample data without a hub. Main loop only.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/dispatch/Model.h"
#include "Platform/dispatch/Task.h"
#include "Platform/dispatch/WeakPtr.h"
#include "Platform/foundation/PropertyList.h"
#include "Platform/foundation/ThreadAnnotations.h"
#include "VeltoKit/hub/HubReader.h"
#include "VeltoKit/history/ChatRecord.h"
#include "VeltoKit/history/LogRead.h"
#include "VeltoKit/problems/ReadProblem.h"

namespace velto::kit {

class HubAPI;

enum class HistoryLogsField { tab, search, openChat, problemsOnly, opened, openProblem };

class HistoryLogsStore {
public:
    enum class Tab { chats, log };
    static constexpr std::array<Tab, 2> allTabs{Tab::chats, Tab::log};
    static std::string_view rawValue(Tab tab) { return tab == Tab::chats ? "chats" : "log"; }
    static std::string_view title(Tab tab) { return tab == Tab::chats ? RecordsWords::chatsTitle : RecordsWords::logTitle; }
    static std::string_view symbol(Tab tab) {
        return tab == Tab::chats ? "bubble.left.and.text.bubble.right" : "exclamationmark.triangle";
    }

    struct Sample {
        RecordsChats chats;
        LogRead log;
        std::map<std::string, RecordsChat> files;
        // Keeps the problems of a log.
        std::function<LogRead(const LogRead&)> problems;
    };

    struct SystemVersion {
        std::int64_t major = 0, minor = 0, patch = 0;
    };

    static constexpr platform::Duration chatsEvery{60};
    static constexpr platform::Duration logEvery{15};

    // Without `api` every read fails as not joined. With a sample both readers give the sample's values.
    static std::shared_ptr<HistoryLogsStore> make(HubReaderContext context, std::shared_ptr<HubAPI> api,
                                                  std::optional<Sample> sample = std::nullopt);
    HistoryLogsStore(const HistoryLogsStore&) = delete;
    HistoryLogsStore& operator=(const HistoryLogsStore&) = delete;

    Tab tab() const;
    void setTab(Tab value);
    const std::string& search() const;
    void setSearch(std::string value);
    const std::optional<std::string>& openChat() const;
    // A chat of the sample opens at once; any other waits for `readOpened`.
    void setOpenChat(std::optional<std::string> value);
    bool problemsOnly() const;
    // Every set, also an equal one, reads the log again at once.
    void setProblemsOnly(bool value);

    const std::shared_ptr<HubReader<RecordsChats>> chats;
    const std::shared_ptr<HubReader<LogRead>> log;

    const std::optional<RecordsChat>& opened() const;
    const std::optional<ReadProblem>& openProblem() const;

    // Loads the open chat's saved text; a read that ends after another chat opened changes nothing.
    asio::awaitable<void> readOpened();

    // The records that match the search, in order.
    std::vector<ChatRecord> shownChats(const RecordsChats& records) const;

    // "Chats, Velto 1.4 (build 210), macOS 15.2".
    static std::string screenWords(std::string_view app, std::string_view system,
                                   const platform::PropertyList* info, SystemVersion version);

    // Told which field was written, only when it changed.
    void observe(std::function<void(HistoryLogsField)> observer) { fields_.observe(std::move(observer)); }

private:
    // The problems-only flag as the log reader reads it.
    struct Filter {
        mutable platform::Mutex lock;
        bool problemsOnly GUARDED_BY(lock) = false;
        bool get() const {
            platform::MutexLock guard(lock);
            return problemsOnly;
        }
        void set(bool value) {
            platform::MutexLock guard(lock);
            problemsOnly = value;
        }
    };

    HistoryLogsStore(HubReaderContext context, std::shared_ptr<HubAPI> api, std::optional<Sample> sample,
                     std::shared_ptr<Filter> filter);

    void tell(HistoryLogsField field);
    template <class T>
    void set(T& stored, T value, HistoryLogsField field) {
        if (stored == value) return;
        stored = std::move(value);
        tell(field);
    }
    ReadProblem problemOf(const HubFailure& failure) const;

    HubReaderContext context_;
    std::shared_ptr<HubAPI> api_;
    std::shared_ptr<Filter> filter_;
    std::map<std::string, RecordsChat> sample_;
    Tab tab_ = Tab::chats;
    std::string search_;
    std::optional<std::string> openChat_;
    bool problemsOnly_ = false;
    std::optional<RecordsChat> opened_;
    std::optional<ReadProblem> openProblem_;
    platform::FieldNotices<HistoryLogsField> fields_;
    platform::WeakPtrFactory<HistoryLogsStore> weak_{this};
};

}  // namespace velto::kit
