#pragma once
// The model behind the add-a-project screen: loads the computers and categories, holds the form, tells
// before sending what can't work, sends the order and turns the answer or the failure into a result.
// An order keeps its clientId until the hub has surely taken it, so pressing add again repeats it.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Model.h"
#include "Platform/dispatch/WeakPtr.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/hub/HubAPI.h"
#include "VeltoKit/problems/PlainProblem.h"
#include "VeltoKit/projects/ProjectAdd.h"
#include "VeltoKit/projects/ProjectAddForm.h"

namespace velto::kit {

// Main loop only. Made shared: the tasks it starts hold it weakly.
class AddProjectModel {
public:
    enum class Field {
        api, showing, choosingFolder, form, categories, problem, result, working, madeNote, failure, thisComputer
    };
    using MakeID = std::function<std::string()>;
    using Preset = std::map<std::string, std::string>;
    // The folder picker's failure, in its own words.
    struct PickerError {
        std::string description;
    };

    static constexpr std::string_view couldNotList = "Velto couldn't list your computers, so close this and try again.";
    static constexpr std::string_view notAFolder = "That isn't a folder. Drop a folder, not a file.";

    // `makeID` gives the clientIds (36 upper-case characters); random UUIDs unless given.
    static std::shared_ptr<AddProjectModel> make(platform::MainLoop& loop, std::shared_ptr<HubAPI> api,
                                                 std::optional<std::string> thisComputer, MakeID makeID = nullptr);

    const std::shared_ptr<HubAPI>& api() const { return fields_.get(api_, Field::api); }
    bool showing() const { return fields_.get(showing_, Field::showing); }
    bool choosingFolder() const { return fields_.get(choosingFolder_, Field::choosingFolder); }
    const ProjectAddForm& form() const { return fields_.get(form_, Field::form); }
    const std::optional<ProjectCategories>& categories() const { return fields_.get(categories_, Field::categories); }
    const std::optional<std::string>& problem() const { return fields_.get(problem_, Field::problem); }
    const std::optional<ProjectAddResult>& result() const { return fields_.get(result_, Field::result); }
    bool working() const { return fields_.get(working_, Field::working); }
    const std::optional<std::string>& madeNote() const { return fields_.get(madeNote_, Field::madeNote); }
    const std::optional<PlainProblem>& failure() const { return fields_.get(failure_, Field::failure); }
    const std::string& attempt() const { return attempt_; }
    const std::optional<std::string>& thisComputer() const { return fields_.get(thisComputer_, Field::thisComputer); }

    // Reads of these register with change tracking, so a build that reads them follows their changes.
    // The owner's settings. `api` tells on every set; the others only when the value differs.
    void setApi(std::shared_ptr<HubAPI> api);
    void setShowing(bool showing);
    void setChoosingFolder(bool choosing);
    void setForm(ProjectAddForm form);
    void setThisComputer(std::optional<std::string> name);
    // Awaited after every answer of "project.add", with the new result. Not observed.
    std::function<asio::awaitable<void>(std::optional<ProjectAddResult>)> onAdded;

    void observe(std::function<void(Field)> observer) { fields_.observe(std::move(observer)); }

    bool canChooseFolder() const;
    std::optional<ProjectCategories::Computer> computer() const;
    bool canAdd() const;
    std::optional<ProjectAddResult> upfront() const;

    void open(bool choosingFolder, Preset preset, bool send);
    asio::awaitable<void> load();
    void chooseFolder();
    void fill(const Preset& preset);
    asio::awaitable<void> add();
    void close();
    // Takes a folder only for a project on this computer, and only a file: URL.
    void picked(const platform::Result<std::string, PickerError>& answer);
    // The first of the dropped URLs, when it is a folder here; true when one was taken.
    bool drop(const std::vector<std::string>& urls);
    asio::awaitable<void> makeFolder();
    void backToForm();
    void another();

    std::string headline(const ProjectAddResult& result) const;
    std::string sentence(const ProjectAddResult& result) const;

    // The path of a file: URL (local host only), percent-decoded; none for any other URL.
    static std::optional<std::string> fileURLPath(const std::string& url);

private:
    AddProjectModel(platform::MainLoop& loop, std::shared_ptr<HubAPI> api, std::optional<std::string> thisComputer,
                    MakeID makeID);
    void chooseComputer();
    static asio::awaitable<void> openTask(platform::WeakPtr<AddProjectModel> weak, bool choosingFolder, Preset preset,
                                          bool send);
    static asio::awaitable<void> loadTask(platform::WeakPtr<AddProjectModel> weak);

    platform::MainLoop& loop_;
    MakeID makeID_;
    std::shared_ptr<HubAPI> api_;
    bool showing_ = false;
    bool choosingFolder_ = false;
    ProjectAddForm form_;
    std::optional<ProjectCategories> categories_;
    std::optional<std::string> problem_;
    std::optional<ProjectAddResult> result_;
    bool working_ = false;
    std::optional<std::string> madeNote_;
    std::optional<PlainProblem> failure_;
    std::string attempt_;
    std::optional<std::string> folderAttempt_;
    std::optional<std::string> thisComputer_;
    platform::FieldNotices<Field> fields_;
    platform::WeakPtrFactory<AddProjectModel> weak_{this};
};

}  // namespace velto::kit
