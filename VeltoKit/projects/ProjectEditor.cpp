/*
 * Turns typed profile fields into a minimal change and saves it through the hub. edit() opens a
 * draft from the loaded profile, setDraft() takes the typing, and save() checks the draft, sends
 * what differs and folds the reply into the shared profiles reader. Draft, saving flag and problem
 * are changed through fields_, which is how observers follow them. save() suspends while the hub
 * answers, so the draft may change or the editor may go before it resumes.
 */
#include "VeltoKit/projects/ProjectEditor.h"

#include "Platform/dispatch/Task.h"
#include "Platform/foundation/Utf8.h"
#include "Platform/foundation/Uuid.h"
#include "VeltoKit/connection/HubErrorRules.h"
#include "VeltoKit/foundation/TextDelta.h"
#include "VeltoKit/problems/PlainWords.h"

namespace velto::kit {

namespace {


// Gives one of three answers: no field at all when the trimmed texts match, a field holding none
// when the text was emptied, else the new text. With "Blue" saved, " Blue " changes nothing and "
// " clears it. A missing saved value compares as empty.
ProjectProfileChange::Field editorField(const std::string& typed, const std::optional<std::string>& saved) {
    const std::string now(platform::trimWhitespace(typed));
    if (now == platform::trimWhitespace(saved.value_or(""))) return std::nullopt;
    if (now.empty()) return std::optional<std::string>();
    return std::optional<std::string>(now);
}

}  // namespace

ProjectDraft::ProjectDraft(std::string id, const std::optional<ProjectProfile>& profile)
    : project(std::move(id)), saved(profile) {
    if (!profile) return;
    color = profile->color.value_or("");
    icon = profile->icon.value_or("");
    description = profile->description.value_or("");
    instructions = profile->instructions.value_or("");
}

// Without a saved profile every field is compared with nothing, so whatever was typed is sent and
// blank fields are left out.
ProjectProfileChange ProjectDraft::change() const {
    auto savedField = [this](std::optional<std::string> ProjectProfile::*field) {
        return saved ? (*saved).*field : std::nullopt;
    };
    ProjectProfileChange c;
    c.color = editorField(color, savedField(&ProjectProfile::color));
    c.icon = editorField(icon, savedField(&ProjectProfile::icon));
    c.description = editorField(description, savedField(&ProjectProfile::description));
    c.instructions = editorField(instructions, savedField(&ProjectProfile::instructions));
    return c;
}

// Checks the trimmed texts, the same form change() sends, so spaces at the ends don't count
// towards a limit. Lengths are in UTF-16 units, where many emoji take two. An empty color or icon
// passes, since that clears it.
std::optional<std::string> ProjectDraft::problem() const {
    const std::string c(platform::trimWhitespace(color)), i(platform::trimWhitespace(icon));
    const std::string d(platform::trimWhitespace(description)), n(platform::trimWhitespace(instructions));
    if (!c.empty() && !ProjectColor::resolve(c)) return "Pick a color from the list, or write one like #3E7BFA";
    if (!i.empty() && !ProjectIcons::has(i)) return "Pick an icon from the list";
    if (utf16Length(d) > ProjectProfile::maxDescription)
        return "Keep the description under " + std::to_string(ProjectProfile::maxDescription) + " characters";
    // Starts at 1 because the last line has no newline after it: two newlines make three lines.
    std::int64_t lines = 1;
    for (char ch : d) lines += ch == '\n';
    if (lines > ProjectProfile::maxDescriptionLines)
        return "Keep the description to " + std::to_string(ProjectProfile::maxDescriptionLines) + " lines";
    // The figure in this sentence is fixed text, unlike the description's, so changing
    // maxInstructions means editing it too.
    if (utf16Length(n) > ProjectProfile::maxInstructions) return "Keep the instructions under 8,000 characters";
    return std::nullopt;
}

ProjectLook ProjectDraft::look() const {
    ProjectProfile p;
    p.project = project;
    p.color = color;
    p.icon = icon;
    p.updatedBy = "You";
    return ProjectLook::of(project, &p);
}

std::shared_ptr<HubReader<ProjectProfiles>> projectProfilesReader(HubReaderContext context,
                                                                  std::shared_ptr<HubAPI> client) {
    return HubReader<ProjectProfiles>::make(
        context, platform::Duration(60), std::nullopt,
        [client]() -> asio::awaitable<platform::Result<ProjectProfiles, HubFailure>> {
            if (!client) co_return HubFailure(HubError::notJoined());
            co_return co_await projectProfiles(*client);
        });
}

std::shared_ptr<ProjectEditor> ProjectEditor::make(HubReaderContext context, std::shared_ptr<HubAPI> client,
                                                   std::shared_ptr<HubReader<ProjectProfiles>> profiles,
                                                   MakeID makeID) {
    // The constructor is private, which std::make_shared can't reach, hence the plain new.
    return std::shared_ptr<ProjectEditor>(
        new ProjectEditor(context, std::move(client), std::move(profiles), std::move(makeID)));
}

// Members are set up in the order the class declares them, so profiles copies the client before
// the client member moves it away. Declaring client first would hand the new reader an empty
// pointer.
ProjectEditor::ProjectEditor(HubReaderContext context, std::shared_ptr<HubAPI> c,
                             std::shared_ptr<HubReader<ProjectProfiles>> reader, MakeID makeID)
    : profiles(reader ? std::move(reader) : projectProfilesReader(context, c)),
      client(std::move(c)),
      loop_(context.loop),
      makeID_(makeID ? std::move(makeID) : MakeID([] { return platform::Uuid::random().text(); })) {}

void ProjectEditor::setDraft(std::optional<ProjectDraft> draft) { fields_.set(draft_, std::move(draft), Field::draft); }

// None means either that the list hasn't been read yet or that it has no profile for the project.
std::optional<ProjectProfile> ProjectEditor::profile(const std::string& project) const {
    const auto& list = profiles->value();
    if (!list) return std::nullopt;
    if (auto p = (*list)[project]) return *p;
    return std::nullopt;
}

ProjectLook ProjectEditor::look(const std::string& project) const {
    const auto& list = profiles->value();
    if (!list) return ProjectLook::defaultLook(project);
    return list->look(project);
}

void ProjectEditor::edit(const std::string& project) {
    // Opening the project already being edited keeps its typing; opening another one replaces the
    // draft.
    if (draft_ && draft_->project == project) return;
    setDraft(ProjectDraft(project, profile(project)));
    clearProblem();
}

void ProjectEditor::cancel() {
    setDraft(std::nullopt);
    clearProblem();
}

void ProjectEditor::clearProblem() { fields_.set(problem_, std::optional<std::string>(), Field::problem); }

asio::awaitable<std::optional<std::string>> ProjectEditor::save() {
    if (!draft_ || saving_) co_return std::nullopt;
    // A copy, because the user can go on typing while the save is under way; the reply is compared
    // with what was really sent.
    const ProjectDraft sent = *draft_;
    if (auto broken = sent.problem()) {
        fields_.set(problem_, broken, Field::problem);
        co_return broken;
    }
    const ProjectProfileChange change = sent.change();
    if (change.isEmpty()) {
        setDraft(std::nullopt);
        co_return std::nullopt;
    }
    fields_.set(saving_, true, Field::saving);
    clearProblem();
    // The key is the project and the content of the change, so an identical retry finds its
    // earlier clientId, while a different change gets a new one. The id is stored before the wait
    // so that it outlasts a reply that never came.
    const std::string key = sent.project + " " + change.sortedText();
    auto known = changeIDs_.find(key);
    const std::string clientId = known != changeIDs_.end() ? known->second : makeID_();
    changeIDs_[key] = clientId;

    auto self = weak_.weak();
    // Held here so that the hub client outlives the call even if the editor goes or its client is
    // replaced.
    auto api = client;
    platform::Result<ProjectProfile, HubFailure> reply = HubFailure(HubError::notJoined());
    if (api) reply = co_await saveProjectProfile(*api, sent.project, change, clientId);
    // An editor that went meanwhile keeps nothing, but its caller still hears how the save went.
    if (!self) co_return reply ? std::nullopt : std::optional<std::string>(failureDescription(reply.error()));
    if (reply) {
        // The order is settled, so making the same change again later must count as a new one.
        changeIDs_.erase(key);
        const ProjectProfile saved = reply.value();
        profiles->adjust([&saved](ProjectProfiles& list) { list.put(saved); });
        if (draft_ && *draft_ == sent) {
            setDraft(std::nullopt);
        } else if (draft_ && draft_->project == sent.project) {
            // The user typed on during the save. The text is kept and the stored profile becomes
            // its new baseline, so the next change() holds just what still differs. A draft of
            // another project is left alone.
            ProjectDraft kept = *draft_;
            kept.saved = saved;
            setDraft(std::move(kept));
        }
        std::weak_ptr<HubReader<ProjectProfiles>> reader = profiles;
        // The weak pointer is a parameter, not a capture: the lambda is gone after this statement,
        // while the coroutine's parameters live on in its frame. save() doesn't wait for this
        // refresh.
        platform::spawn(loop_, [](std::weak_ptr<HubReader<ProjectProfiles>> weak) -> asio::awaitable<void> {
            if (auto r = weak.lock()) co_await r->refresh();
        }(reader)).detach();
        fields_.set(saving_, false, Field::saving);
        co_return std::nullopt;
    }
    // When the hub never got the order its id can be dropped. Otherwise the change may have been
    // stored, so the id stays for a retry. The draft stays open either way.
    if (hubNeverGotIt(reply.error())) changeIDs_.erase(key);
    std::optional<std::string> words = failureDescription(reply.error());
    fields_.set(problem_, words, Field::problem);
    fields_.set(saving_, false, Field::saving);
    co_return words;
}

void ProjectEditor::planChanged(const std::string&) {
    std::weak_ptr<HubReader<ProjectProfiles>> reader = profiles;
    platform::spawn(loop_, [](std::weak_ptr<HubReader<ProjectProfiles>> weak) -> asio::awaitable<void> {
        if (auto r = weak.lock()) co_await r->changed(0);
    }(reader)).detach();
}

}  // namespace velto::kit
