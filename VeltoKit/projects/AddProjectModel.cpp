/*
 * Carries a project from an opened form to a result. open clears the last round and starts a task
 * that loads the computer list, fills in the preset and may send at once; add checks the form
 * against that list before it calls the hub. The list has to be loaded before a preset is filled
 * in, because the preset's category is looked up there. add and makeFolder both turn back while
 * working_ is set, and attempt_ and folderAttempt_ let a repeated call go out under the same id.
 */
#include "VeltoKit/projects/AddProjectModel.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "Platform/dispatch/Task.h"
#include "Platform/foundation/PathName.h"
#include "Platform/foundation/PercentEncoding.h"
#include "Platform/foundation/Text.h"
#include "Platform/foundation/Uuid.h"
#include "Platform/net/Url.h"
#include "VeltoKit/connection/HubErrorRules.h"
#include "VeltoKit/problems/PlainWords.h"

namespace velto::kit {

namespace {

constexpr std::string_view couldNotAdd = "Velto couldn't add that project, so try again.";
constexpr std::string_view couldNotMake = "Velto couldn't make that folder, so try again.";

// No answer at all stands for the transport's own error, as any error that isn't the hub's.
bool addIsHubsOwn(const HubFailure& failure) {
    auto error = std::get_if<HubError>(&failure);
    return error && !std::holds_alternative<HubError::Unreachable>(error->value);
}

// A hub's own answer is put into words by plain; an unreachable hub, or a failure that is no
// HubError, brings in the caller's sentence instead.
PlainProblem addPlainFailure(const HubFailure& failure, std::string_view words) {
    if (addIsHubsOwn(failure)) return plain(std::get<HubError>(failure));
    return plainProblem(failure, std::string(words));
}

}  // namespace

std::shared_ptr<AddProjectModel> AddProjectModel::make(platform::MainLoop& loop, std::shared_ptr<HubAPI> api,
                                                       std::optional<std::string> thisComputer, MakeID makeID) {
    return std::shared_ptr<AddProjectModel>(
        new AddProjectModel(loop, std::move(api), std::move(thisComputer), std::move(makeID)));
}

AddProjectModel::AddProjectModel(platform::MainLoop& loop, std::shared_ptr<HubAPI> api,
                                 std::optional<std::string> thisComputer, MakeID makeID)
    : loop_(loop),
      makeID_(makeID ? std::move(makeID) : MakeID([] { return platform::Uuid::random().text(); })),
      api_(std::move(api)),
      thisComputer_(std::move(thisComputer)) {
    attempt_ = makeID_();
}

void AddProjectModel::setApi(std::shared_ptr<HubAPI> api) {
    api_ = std::move(api);
    fields_.changed(Field::api);
}
void AddProjectModel::setShowing(bool showing) { fields_.set(showing_, showing, Field::showing); }
void AddProjectModel::setChoosingFolder(bool choosing) { fields_.set(choosingFolder_, choosing, Field::choosingFolder); }
void AddProjectModel::setForm(ProjectAddForm form) { fields_.set(form_, std::move(form), Field::form); }
void AddProjectModel::setThisComputer(std::optional<std::string> name) {
    fields_.set(thisComputer_, std::move(name), Field::thisComputer);
}

bool AddProjectModel::canChooseFolder() const {
    return form_.computer && thisComputer_ && *form_.computer == *thisComputer_;
}

std::optional<ProjectCategories::Computer> AddProjectModel::computer() const {
    if (!categories_) return std::nullopt;
    return categories_->computer(form_.computer);
}

bool AddProjectModel::canAdd() const { return !working_ && form_.canAdd(); }

std::optional<ProjectAddResult> AddProjectModel::upfront() const { return form_.upfront(categories_); }

// categories_ stays from the last round, so the old list can serve until load brings a new one.
// folderAttempt_ stays too, since an unsettled folder order may still need repeating.
void AddProjectModel::open(bool choosingFolder, Preset preset, bool send) {
    setForm(ProjectAddForm());
    fields_.set(result_, std::optional<ProjectAddResult>(), Field::result);
    fields_.set(failure_, std::optional<PlainProblem>(), Field::failure);
    fields_.set(problem_, std::optional<std::string>(), Field::problem);
    fields_.set(madeNote_, std::optional<std::string>(), Field::madeNote);
    fields_.set(working_, false, Field::working);
    // A new opening is a new order, so it must not go out under the id of the one before.
    attempt_ = makeID_();
    setShowing(true);
    platform::spawn(loop_, openTask(weak_.weak(), choosingFolder, std::move(preset), send)).detach();
}

asio::awaitable<void> AddProjectModel::openTask(platform::WeakPtr<AddProjectModel> weak, bool choosingFolder,
                                                Preset preset, bool send) {
    auto* self = weak.get();
    if (!self) co_return;
    co_await self->load();
    if (self = weak.get(); !self) co_return;
    // The folder question comes after load, because chooseComputer sets the computer that
    // canChooseFolder compares. The preset follows, and sending comes last so that the order
    // carries it.
    if (choosingFolder && self->canChooseFolder()) self->setChoosingFolder(true);
    if (!preset.empty()) self->fill(preset);
    if (send) co_await self->add();
}

asio::awaitable<void> AddProjectModel::loadTask(platform::WeakPtr<AddProjectModel> weak) {
    if (auto* self = weak.get()) co_await self->load();
}

asio::awaitable<void> AddProjectModel::load() {
    // The local copy keeps this HubAPI alive through the wait, even if setApi swaps the member
    // meanwhile.
    auto api = api_;
    if (!api) co_return;
    auto self = weak_.weak();
    auto reply = co_await projectCategories(*api);
    // No member may be touched before this check, as the model can be destroyed during the call.
    if (!self) co_return;
    if (reply) {
        ProjectCategories loaded = std::move(reply).value();
        if (loaded.notice) fields_.set(madeNote_, loaded.notice, Field::madeNote);
        fields_.set(categories_, std::optional<ProjectCategories>(std::move(loaded)), Field::categories);
        // Only the message that a failed load sets is cleared, so words from the folder picker or
        // a drop outlast a reload.
        if (problem_ == couldNotList) fields_.set(problem_, std::optional<std::string>(), Field::problem);
    } else if (!categories_) {
        // Shown only when there is no list at all; after a failed reload the older list stays in
        // use without a message.
        fields_.set(problem_, std::optional<std::string>(couldNotList), Field::problem);
    }
    chooseComputer();
}

// The form's computer is kept if the list has it, then comes the default, then the first one
// listed. With "Attic" in the form, no default and a list of "Desk" and "Lab", the choice is
// "Desk". Without a list the form's computer is cleared.
void AddProjectModel::chooseComputer() {
    std::optional<std::string> chosen;
    if (categories_) {
        if (categories_->computer(form_.computer)) chosen = form_.computer;
        else if (categories_->defaultComputer) chosen = categories_->defaultComputer;
        else if (!categories_->computers.empty()) chosen = categories_->computers.front().name;
    }
    ProjectAddForm form = form_;
    form.computer = chosen;
    setForm(std::move(form));
}

void AddProjectModel::chooseFolder() {
    if (canChooseFolder()) setChoosingFolder(true);
}

// Unknown keys are ignored and absent ones leave the form as it was. A category that isn't in the
// loaded list, or any category when no list is loaded, is entered as a new one to make.
void AddProjectModel::fill(const Preset& preset) {
    ProjectAddForm form = form_;
    if (auto it = preset.find("name"); it != preset.end()) form.name = it->second;
    if (auto it = preset.find("what"); it != preset.end()) form.what = it->second;
    if (auto it = preset.find("category"); it != preset.end()) {
        bool listed = false;
        if (categories_)
            for (const auto& c : categories_->categories) listed = listed || c.name == it->second;
        if (listed) {
            form.category = it->second;
        } else {
            form.makingCategory = true;
            form.newCategory = it->second;
        }
    }
    if (auto it = preset.find("computer"); it != preset.end()) form.computer = it->second;
    // Stored before the folder is looked at, because canChooseFolder reads form_ and the preset
    // may just have changed the computer.
    setForm(std::move(form));
    if (auto it = preset.find("folder"); it != preset.end() && canChooseFolder()) {
        form = form_;
        form.choose(it->second);
        setForm(std::move(form));
    }
    if (auto it = preset.find("mode"); it != preset.end()) {
        if (auto mode = bringInModeFromRaw(it->second)) {
            form = form_;
            form.mode = *mode;
            setForm(std::move(form));
        }
    }
}

asio::awaitable<void> AddProjectModel::add() {
    auto api = api_;
    // working_ is tested here and set before the first wait, so on the main loop a second press
    // can't slip in between.
    if (working_ || !form_.canAdd() || !api) co_return;
    const std::optional<std::string> missing = categories_ ? categories_->missingFolder : std::nullopt;
    if (auto blocked = form_.blocker(computer(), missing)) {
        fields_.set(result_, std::move(blocked), Field::result);
        co_return;
    }
    fields_.set(working_, true, Field::working);
    fields_.set(problem_, std::optional<std::string>(), Field::problem);
    auto self = weak_.weak();
    auto reply = co_await addProject(*api, form_.order(attempt_));
    if (!self) co_return;
    if (reply) {
        fields_.set(result_, std::optional<ProjectAddResult>(ProjectAddResult::of(reply.value())), Field::result);
        // Only an added project uses up the id; after another answer, such as exists, the next add
        // goes out under the same one.
        if (result_->kind == ProjectAddResult::Case::added) attempt_ = makeID_();
        if (onAdded) {
            // The copy keeps the callback alive while its coroutine runs, even if onAdded is
            // replaced or the model is destroyed. working_ is still set when it starts, so calling
            // add directly from it does nothing.
            auto told = onAdded;
            co_await told(result_);
            if (!self) co_return;
        }
        fields_.set(working_, false, Field::working);
        co_return;
    }
    // The list is loaded again first, so that the refusal below is judged by the hub's present
    // computers and projects folder. If this load fails too, the older list is used.
    co_await load();
    if (!self) co_return;
    const HubFailure& failure = reply.error();
    PlainProblem plainFailure = addPlainFailure(failure, couldNotAdd);
    std::string message = failureDescription(failure);
    if (auto error = std::get_if<HubError>(&failure))
        if (auto own = technicalText(*error)) message = *own;
    fields_.set(failure_, std::optional<PlainProblem>(plainFailure), Field::failure);
    const std::optional<std::string> missingNow = categories_ ? categories_->missingFolder : std::nullopt;
    ProjectAddResult result = ProjectAddResult::refused(message, computer(), missingNow);
    // When refused yields no more specific case, the result shows the plain words rather than the
    // technical message.
    if (result.kind == ProjectAddResult::Case::failed) result = ProjectAddResult::failed(plainFailure.words);
    fields_.set(result_, std::optional<ProjectAddResult>(std::move(result)), Field::result);
    fields_.set(working_, false, Field::working);
}

asio::awaitable<void> AddProjectModel::makeFolder() {
    auto api = api_;
    // While a call is out, a second one would race it for `working`; the screen waits instead.
    if (!api || !form_.computer || working_) co_return;
    fields_.set(working_, true, Field::working);
    // Kept until the hub surely has it or surely never got it, so that trying again is the same order.
    if (!folderAttempt_) folderAttempt_ = makeID_();
    auto reply = co_await makeProjectsFolder(*api, form_.computer, *folderAttempt_);
    if (reply) {
        folderAttempt_.reset();
        co_await load();
        if (reply.value().state == ProjectAddAnswer::State::done) {
            fields_.set(result_, std::optional<ProjectAddResult>(), Field::result);
            fields_.set(problem_, std::optional<std::string>(), Field::problem);
        } else {
            fields_.set(failure_,
                        std::optional<PlainProblem>(PlainProblem{std::string(couldNotMake), reply.value().detail, {}}),
                        Field::failure);
            fields_.set(result_, std::optional<ProjectAddResult>(ProjectAddResult::failed(std::string(couldNotMake))),
                        Field::result);
        }
    } else {
        // An error that leaves it open whether the hub took the order keeps folderAttempt_, and
        // the next call repeats it under the same id.
        if (hubNeverGotIt(reply.error())) folderAttempt_.reset();
        PlainProblem plainFailure = addPlainFailure(reply.error(), couldNotMake);
        fields_.set(failure_, std::optional<PlainProblem>(plainFailure), Field::failure);
        fields_.set(result_, std::optional<ProjectAddResult>(ProjectAddResult::failed(plainFailure.words)), Field::result);
    }
    fields_.set(working_, false, Field::working);
}

void AddProjectModel::close() { setShowing(false); }

std::optional<std::string> AddProjectModel::fileURLPath(const std::string& url) {
    constexpr std::string_view scheme = "file://";
    if (!platform::startsWithIgnoringAsciiCase(url, scheme)) return std::nullopt;
    std::string_view rest = std::string_view(url).substr(scheme.size());
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") return std::nullopt;
    rest = rest.substr(slash);
    // The cut comes before decoding, so an encoded %3F or %23 stays part of the name and isn't
    // taken for the start of a query or fragment.
    std::string path = platform::percentDecodeLenient(rest.substr(0, rest.find_first_of("?#")));
    // A decoded %00 would end the path early in system calls that take C strings, so such a path
    // is refused.
    if (path.find('\0') != std::string::npos) return std::nullopt;
    return path;
}

void AddProjectModel::picked(const platform::Result<std::string, PickerError>& answer) {
    if (!answer) {
        fields_.set(problem_, std::optional<std::string>(answer.error().description), Field::problem);
        return;
    }
    // A folder of this computer means nothing to another one.
    if (!canChooseFolder()) return;
    auto path = fileURLPath(answer.value());
    if (!path) return;
    fields_.set(problem_, std::optional<std::string>(), Field::problem);
    ProjectAddForm form = form_;
    form.choose(*path);
    setForm(std::move(form));
}

bool AddProjectModel::drop(const std::vector<std::string>& urls) {
    if (!canChooseFolder() || urls.empty()) return false;
    auto path = fileURLPath(urls.front());
    std::error_code error;
    // The error_code overload returns false for a missing or unreadable path instead of throwing,
    // so those drops get the same message as a file.
    if (!path || !std::filesystem::is_directory(*path, error)) {
        fields_.set(problem_, std::optional<std::string>(notAFolder), Field::problem);
        return false;
    }
    fields_.set(problem_, std::optional<std::string>(), Field::problem);
    ProjectAddForm form = form_;
    form.choose(*path);
    setForm(std::move(form));
    return true;
}

// The form and attempt_ are kept, so the form can be corrected and sent again under the current
// id.
void AddProjectModel::backToForm() {
    fields_.set(result_, std::optional<ProjectAddResult>(), Field::result);
    fields_.set(failure_, std::optional<PlainProblem>(), Field::failure);
}

void AddProjectModel::another() {
    ProjectAddForm form;
    if (categories_) form.computer = categories_->defaultComputer;
    setForm(std::move(form));
    fields_.set(result_, std::optional<ProjectAddResult>(), Field::result);
    attempt_ = makeID_();
    platform::spawn(loop_, loadTask(weak_.weak())).detach();
}

std::string AddProjectModel::headline(const ProjectAddResult& r) const {
    switch (r.kind) {
    case ProjectAddResult::Case::added: return form_.cleanName() + " was added";
    case ProjectAddResult::Case::exists: {
        // A project path that is empty or only slashes has no last part to show, so the typed name
        // is used. "/srv/notes" gives "notes already exists", and " in Work" is added when Work is
        // the chosen category.
        std::string p = r.project.find_first_not_of('/') == std::string::npos
                            ? form_.cleanName()
                            : platform::lastPathComponent(r.project);
        std::string out = p + " already exists";
        if (auto c = form_.chosenCategory()) out += " in " + *c;
        return out;
    }
    case ProjectAddResult::Case::noFolder: return "Pick a projects folder first.";
    case ProjectAddResult::Case::folderGone: return "Your projects folder is gone";
    case ProjectAddResult::Case::notConnected: return r.computer.value_or("") + " isn't connected";
    case ProjectAddResult::Case::failed: return "That didn't work";
    }
    return "That didn't work";
}

std::string AddProjectModel::sentence(const ProjectAddResult& r) const {
    switch (r.kind) {
    case ProjectAddResult::Case::added:
        return r.detail + " It is on " + r.computer.value_or("your computer") + ", and shows on Projects now.";
    case ProjectAddResult::Case::exists:
        return "Nothing was changed. Open the one that is there, or give this one another name.";
    case ProjectAddResult::Case::noFolder:
        return "Velto needs one folder on a computer to keep your projects in. Nothing is chosen on " +
               r.computer.value_or("") + ".";
    case ProjectAddResult::Case::folderGone:
        return "Your projects folder, " + r.path +
               ", is gone. Velto tried to make it again by itself and couldn't. Try again, or pick another folder. "
               "Nothing else changed.";
    case ProjectAddResult::Case::notConnected:
        return r.computer.value_or("") +
               " has the projects folder but isn't connected, so a project can't be added right now.";
    case ProjectAddResult::Case::failed: return r.text;
    }
    return r.text;
}

}  // namespace velto::kit
