/*
 * Joins the connect folder's contents, the application's notes and the records of steps and
 * rechecks into what the panel shows. Readings enter through apply(), directly in the constructor
 * and later from look(), which reads on the pool. The writing calls share one saveFailed_ flag, so
 * a later success clears an earlier failure.
 */
#include "VeltoConnect/ConnectModel.h"

#include "Platform/foundation/AtomicFile.h"
#include "VeltoConnect/ConnectDesktop.h"
#include "VeltoConnect/ConnectWrites.h"

namespace velto::connect {

namespace fs = std::filesystem;

namespace {

// A missing file and one that can't be decoded both give default notes, so the model can still be
// built.
AppNotes readNotes(const fs::path& folder) {
    auto bytes = platform::readFile(folder / "app.json");
    if (!bytes) return AppNotes();
    auto notes = AppNotes::decode(*bytes);
    return notes ? std::move(notes).value() : AppNotes();
}

}  // namespace

ConnectModel::ConnectModel(ConnectEnvironment environment)
    : env_(std::move(environment)),
      home_(std::make_unique<HomeSetup>(env_.loop, env_.clock, env_.setupTool, env_.home, env_.environment)),
      kept_(std::make_unique<ConnectKept>(env_.loop, env_.environment)),
      rechecks_(env_.clock, env_.folder),
      notes_(readNotes(env_.folder)),
      self_(std::make_shared<ConnectModel*>(this)) {
    for (Observed* part : std::initializer_list<Observed*>{&folderReading_, &rechecks_, &steps_})
        part->onChange([this] { changed(); });
    // This first read runs on the calling thread, so a reading has been applied before the
    // constructor returns.
    apply(ConnectFileBytes::read(env_.folder, ConnectFileBytes()));
}

// A look still waiting on the pool holds its own reference to this pointer and finds it null.
ConnectModel::~ConnectModel() { *self_ = nullptr; }

StepFacts ConnectModel::stepFacts(platform::Date now) const {
    return StepFacts{std::set<std::string>(notes_.skipped.begin(), notes_.skipped.end()), steps_.phases(),
                     rechecks_.asking(), rechecks_.askingLong(now)};
}

Panel ConnectModel::panel(platform::Date now) const {
    return Panel::make(reading(), PanelFacts{off(), now, stepFacts(now)});
}

bool ConnectModel::hubHere() const {
    if (home_->installed() == HomeInstall::hub) return true;
    return env_.botDesktop && switchOn(env_.environment, "VELTO_TEST_HOSTING");
}

void ConnectModel::askRecheck() {
    if (!rechecks_.ask()) {
        assign(saveFailed_, true);
        return;
    }
    assign(saveFailed_, false);
    wakeLooks();
}

void ConnectModel::wakeLooks() { lookSleep_.cancel(); }

void ConnectModel::setShared(std::string_view name, bool on) {
    // writeShares takes the opposite sense: switching a share on passes false.
    assign(saveFailed_, !writeShares(name, !on, env_.folder));
    lookSoon();
}

void ConnectModel::saveNotes() {
    (void)makePrivateFolder(env_.folder);
    assign(saveFailed_, !writeAppNotes(notes_, env_.folder));
}

asio::awaitable<void> ConnectModel::look() {
    // Copied before the wait, since afterwards the model may be gone and its members can't be
    // touched until this is checked.
    auto self = self_;
    const auto number = folderReading_.startLook();
    // Named first: gcc 12 mishandles a capturing lambda made inside the co_await.
    auto read = [folder = env_.folder, before = folderReading_.bytes()] { return ConnectFileBytes::read(folder, before); };
    ConnectFileBytes after = co_await env_.pool.run(std::move(read));
    // The null check must come first, because folderReading_ belongs to the model.
    if (!*self || !folderReading_.latest(number)) co_return;
    apply(std::move(after));
}

void ConnectModel::lookSoon() { platform::spawn(env_.loop, look()).detach(); }

void ConnectModel::apply(ConnectFileBytes bytes) {
    folderReading_.apply(std::move(bytes));
    if (const ConnectState* s = reading().stateIfAny()) rechecks_.settle(*s);
}

}  // namespace velto::connect
