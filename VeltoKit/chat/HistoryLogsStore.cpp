/*
 * Runs the history screen on two periodic readers, one for the chat list and one for the log,
 * which take their values either from the hub or from a fixed sample. The setters store a value
 * and tell its field only on a change, and the getters register the field they return. Opening a
 * chat takes two steps: `setOpenChat` records which one is wanted, then `readOpened` fetches its
 * text and leaves either the chat or a problem behind. The problems-only flag is held twice, once
 * for the screen and once in a locked filter shared with the log reader.
 */
#include "VeltoKit/chat/HistoryLogsStore.h"

#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/RecordCalls.h"

namespace velto::kit {

namespace {

using ChatsRead = platform::Result<RecordsChats, HubFailure>;
using LogResult = platform::Result<LogRead, HubFailure>;

// The reader is taken by value, so the coroutine's frame owns a share of it until the refresh has
// ended, even if the store goes first.
asio::awaitable<void> readLogAgain(std::shared_ptr<HubReader<LogRead>> log) { co_await log->refresh(); }

}  // namespace

std::shared_ptr<HistoryLogsStore> HistoryLogsStore::make(HubReaderContext context, std::shared_ptr<HubAPI> api,
                                                         std::optional<Sample> sample) {
    // The constructor is private, so `std::make_shared` can't reach it and the object is created
    // with `new` here. The filter is made before the store because the log reader's function
    // captures it during construction.
    return std::shared_ptr<HistoryLogsStore>(
        new HistoryLogsStore(context, std::move(api), std::move(sample), std::make_shared<Filter>()));
}

// Members are initialised in the order the header declares them: both readers come first, then
// `context_`, `api_` and `filter_`. The readers' functions therefore copy `api` and `filter`
// before these are moved from. Declaring `api_` or `filter_` ahead of the readers would hand the
// functions empty pointers.
HistoryLogsStore::HistoryLogsStore(HubReaderContext context, std::shared_ptr<HubAPI> api,
                                   std::optional<Sample> sample, std::shared_ptr<Filter> filter)
    : chats(sample ? HubReader<RecordsChats>::make(
                         context, logEvery, sample->chats,
                         [values = sample->chats]() -> asio::awaitable<ChatsRead> { co_return values; })
                   : HubReader<RecordsChats>::make(context, chatsEvery, std::nullopt,
                                                   [api]() -> asio::awaitable<ChatsRead> {
                                                       if (!api) co_return HubFailure(HubError::notJoined());
                                                       co_return co_await recordsChats(*api);
                                                   })),
      log(sample ? HubReader<LogRead>::make(context, logEvery, sample->log,
                                            [log = sample->log, problems = sample->problems,
                                             filter]() -> asio::awaitable<LogResult> {
                                                // The flag is looked up on each run, so one reader
                                                // serves both settings. A sample that brings no
                                                // `problems` function gives its whole log either
                                                // way.
                                                if (filter->get() && problems) co_return problems(log);
                                                co_return log;
                                            })
                 : HubReader<LogRead>::make(context, logEvery, std::nullopt,
                                            [api, filter]() -> asio::awaitable<LogResult> {
                                                if (!api) co_return HubFailure(HubError::notJoined());
                                                co_return co_await readLog(*api, filter->get());
                                            })),
      context_(context),
      api_(std::move(api)),
      filter_(std::move(filter)) {
    // Moved only now because the initialisers above still copy from the sample. Without a sample
    // the map stays empty, so later lookups in it find nothing and go on to the hub.
    if (sample) sample_ = std::move(sample->files);
}

HistoryLogsStore::Tab HistoryLogsStore::tab() const {
    fields_.read(HistoryLogsField::tab);
    return tab_;
}
void HistoryLogsStore::setTab(Tab value) { set(tab_, value, HistoryLogsField::tab); }

const std::string& HistoryLogsStore::search() const {
    fields_.read(HistoryLogsField::search);
    return search_;
}
void HistoryLogsStore::setSearch(std::string value) { set(search_, std::move(value), HistoryLogsField::search); }

const std::optional<std::string>& HistoryLogsStore::openChat() const {
    fields_.read(HistoryLogsField::openChat);
    return openChat_;
}
// For a chat outside the sample, and for none, `opened_` keeps its former value until `readOpened`
// runs. The sample lookup also happens when the same id is set again.
void HistoryLogsStore::setOpenChat(std::optional<std::string> value) {
    set(openChat_, std::move(value), HistoryLogsField::openChat);
    if (!openChat_) return;
    if (auto it = sample_.find(*openChat_); it != sample_.end())
        set(opened_, std::optional<RecordsChat>(it->second), HistoryLogsField::opened);
}

bool HistoryLogsStore::problemsOnly() const {
    fields_.read(HistoryLogsField::problemsOnly);
    return problemsOnly_;
}
void HistoryLogsStore::setProblemsOnly(bool value) {
    set(problemsOnly_, value, HistoryLogsField::problemsOnly);
    // The reader's copy of the flag has to change before the refresh is started, or that read
    // could still use the old setting. It is written for an equal value too, where `set` above
    // returns early.
    filter_->set(value);
    // Goes on by itself: the reader keeps itself alive while it reads.
    platform::spawn(context_.loop, readLogAgain(log)).detach();
}

const std::optional<RecordsChat>& HistoryLogsStore::opened() const {
    fields_.read(HistoryLogsField::opened);
    return opened_;
}
const std::optional<ReadProblem>& HistoryLogsStore::openProblem() const {
    fields_.read(HistoryLogsField::openProblem);
    return openProblem_;
}

// The clock is read once and the same moment passed twice, so the two times can't differ by the
// length of the call.
ReadProblem HistoryLogsStore::problemOf(const HubFailure& failure) const {
    const platform::Date now = context_.clock.now();
    return ReadProblem::make(failure, now, context_.signals, now);
}

// Works on the chat that is open when it starts and may be overtaken while it waits for the hub.
// With "a" open and "b" opened before the answer comes, the answer for "a" is dropped, and "b"
// needs a call of its own.
asio::awaitable<void> HistoryLogsStore::readOpened() {
    auto self = weak_.weak();
    if (!openChat_) {
        set(opened_, std::optional<RecordsChat>(), HistoryLogsField::opened);
        set(openProblem_, std::optional<ReadProblem>(), HistoryLogsField::openProblem);
        co_return;
    }
    // A copy, because `openChat_` can change during the wait and the result has to be compared
    // with what was asked for.
    const std::string asked = *openChat_;
    // Only another chat's text is cleared. Reading the same chat again leaves its text in place
    // meanwhile, and also when the new read fails.
    if (opened_ && opened_->record.id != asked) set(opened_, std::optional<RecordsChat>(), HistoryLogsField::opened);
    set(openProblem_, std::optional<ReadProblem>(), HistoryLogsField::openProblem);
    if (auto it = sample_.find(asked); it != sample_.end()) {
        set(opened_, std::optional<RecordsChat>(it->second), HistoryLogsField::opened);
        co_return;
    }
    if (!api_) {
        set(openProblem_, std::optional(problemOf(HubError::notJoined())), HistoryLogsField::openProblem);
        co_return;
    }
    std::optional<platform::Result<RecordsChat, HubFailure>> read;
    try {
        read.emplace(co_await recordsChat(*api_, asked));
    } catch (const asio::system_error& e) {
        // A cancelled read is no problem to show, so it ends without writing to the store. Other
        // system errors go on to the caller.
        if (e.code() == asio::error::operation_aborted) co_return;
        throw;
    }
    // The store may have gone during the wait. `self` has to be tested first, since `openChat_` is
    // a member and can't be touched after that.
    if (!self || openChat_ != asked) co_return;
    if (*read) {
        set(opened_, std::optional<RecordsChat>(std::move(*read).value()), HistoryLogsField::opened);
        co_return;
    }
    // A cancellation can also come back as an ordinary failure instead of an exception. Asking the
    // coroutine's own state keeps such a failure from being shown as a problem.
    auto state = co_await asio::this_coro::cancellation_state;
    if (state.cancelled() != asio::cancellation_type::none) co_return;
    set(openProblem_, std::optional(problemOf(read->error())), HistoryLogsField::openProblem);
}

std::vector<ChatRecord> HistoryLogsStore::shownChats(const RecordsChats& records) const {
    // Goes through `search()` and not `search_`, so whoever calls this is also registered for
    // changes of the search text.
    const ChatRecordSearch finder(search());
    std::vector<ChatRecord> shown;
    for (const ChatRecord& r : records.chats)
        if (finder.matches(r)) shown.push_back(r);
    return shown;
}

// Without `info` the version reads "unknown" and the build part is left out, as in "Chats, Velto
// unknown, macOS 15.2". The system's patch number isn't shown.
std::string HistoryLogsStore::screenWords(std::string_view app, std::string_view system,
                                          const platform::PropertyList* info, SystemVersion version) {
    std::string out(app);
    out += ", Velto ";
    const auto shortVersion = info ? info->text("CFBundleShortVersionString") : std::nullopt;
    out += shortVersion.value_or("unknown");
    if (const auto build = info ? info->text("CFBundleVersion") : std::nullopt) {
        out += " (build ";
        out += *build;
        out += ')';
    }
    out += ", ";
    out += system;
    out += ' ';
    out += std::to_string(version.major);
    out += '.';
    out += std::to_string(version.minor);
    return out;
}

// `set` stores the value before it calls this, so an observer that reads the field on being told
// gets the new value.
void HistoryLogsStore::tell(HistoryLogsField field) {
    fields_.changed(field);
}

}  // namespace velto::kit
