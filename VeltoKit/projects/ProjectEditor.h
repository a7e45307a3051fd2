#pragma once
// Editing a project's profile: the draft being typed with the profile it started from, and the editor
// model that opens, checks and saves drafts through the hub. A change whose fate is unknown keeps its
// clientId, so saving the same change again is the same order.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <asio/awaitable.hpp>

#include "Platform/dispatch/Model.h"
#include "Platform/dispatch/WeakPtr.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/hub/HubReader.h"
#include "VeltoKit/projects/ProjectProfile.h"

namespace velto::kit {

struct ProjectDraft {
    std::string project;
    std::string color;
    std::string icon;
    std::string description;
    std::string instructions;
    std::optional<ProjectProfile> saved;

    ProjectDraft() = default;
    ProjectDraft(std::string project, const std::optional<ProjectProfile>& profile);

    // The fields that differ from `saved` once both are trimmed; an emptied field clears.
    ProjectProfileChange change() const;
    bool hasChanges() const { return !change().isEmpty(); }
    // The first rule the draft breaks, as the sentence shown.
    std::optional<std::string> problem() const;
    // The look the draft would give, for a live preview.
    ProjectLook look() const;
    bool operator==(const ProjectDraft&) const = default;
};

// The profiles list, read every 60 s while watched; without a client its read fails as not joined.
std::shared_ptr<HubReader<ProjectProfiles>> projectProfilesReader(HubReaderContext context,
                                                                  std::shared_ptr<HubAPI> client);

// Main loop only. Made shared: the tasks it starts hold it weakly.
class ProjectEditor {
public:
    enum class Field { draft, saving, problem };
    using MakeID = std::function<std::string()>;

    // A reader given is used as it is (and shared with other screens); else one is made over `client`.
    static std::shared_ptr<ProjectEditor> make(HubReaderContext context, std::shared_ptr<HubAPI> client,
                                               std::shared_ptr<HubReader<ProjectProfiles>> profiles = nullptr,
                                               MakeID makeID = nullptr);

    const std::shared_ptr<HubReader<ProjectProfiles>> profiles;
    // Reads of these register with change tracking, so a build that reads them follows their changes.
    const std::optional<ProjectDraft>& draft() const { return fields_.get(draft_, Field::draft); }
    bool saving() const { return fields_.get(saving_, Field::saving); }
    const std::optional<std::string>& problem() const { return fields_.get(problem_, Field::problem); }
    std::shared_ptr<HubAPI> client;
    // The clientId of each change in flight, or of one whose fate is unknown, by change key.
    const std::map<std::string, std::string>& changeIDs() const { return changeIDs_; }

    void observe(std::function<void(Field)> observer) { fields_.observe(std::move(observer)); }
    // The screen's typing.
    void setDraft(std::optional<ProjectDraft> draft);

    ProjectLook look(const std::string& project) const;
    std::optional<ProjectProfile> profile(const std::string& project) const;
    void edit(const std::string& project);
    void cancel();
    void clearProblem();
    // The problem it set, or none when it saved, had nothing to send or was saving already.
    asio::awaitable<std::optional<std::string>> save();
    // Reads the whole list again.
    void planChanged(const std::string& project);

private:
    ProjectEditor(HubReaderContext context, std::shared_ptr<HubAPI> client,
                  std::shared_ptr<HubReader<ProjectProfiles>> profiles, MakeID makeID);

    platform::MainLoop& loop_;
    MakeID makeID_;
    std::optional<ProjectDraft> draft_;
    bool saving_ = false;
    std::optional<std::string> problem_;
    std::map<std::string, std::string> changeIDs_;
    platform::FieldNotices<Field> fields_;
    platform::WeakPtrFactory<ProjectEditor> weak_{this};
};

}  // namespace velto::kit
