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

#include "Platform/dispatch/ChangeTracking.h"
#include "Platform/dispatch/MainLoop.h"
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

    const std::shared_ptr<HubAPI>& api() const {
        seen(Field::api);
        return api_;
    }
    bool showing() const {
        seen(Field::showing);
        return showing_;
    }
    bool choosingFolder() const {
        seen(Field::choosingFolder);
        return choosingFolder_;
    }
    const ProjectAddForm& form() const {
        seen(Field::form);
        return form_;
    }
    const std::optional<ProjectCategories>& categories() const {
        seen(Field::categories);
        return categories_;
    }
    const std::optional<std::string>& problem() const {
        seen(Field::problem);
        return problem_;
    }
    const std::optional<ProjectAddResult>& result() const {
        seen(Field::result);
        return result_;
    }
    bool working() const {
        seen(Field::working);
        return working_;
    }
    const std::optional<std::string>& madeNote() const {
        seen(Field::madeNote);
        return madeNote_;
    }
    const std::optional<PlainProblem>& failure() const {
        seen(Field::failure);
        return failure_;
    }
    const std::string& attempt() const { return attempt_; }
    const std::optional<std::string>& thisComputer() const {
        seen(Field::thisComputer);
        return thisComputer_;
    }

    // Reads of these register with change tracking, so a build that reads them follows their changes.
    // The owner's settings. `api` tells on every set; the others only when the value differs.
    void setApi(std::shared_ptr<HubAPI> api);
    void setShowing(bool showing);
    void setChoosingFolder(bool choosing);
    void setForm(ProjectAddForm form);
    void setThisComputer(std::optional<std::string> name);
    // Awaited after every answer of "project.add", with the new result. Not observed.
    std::function<asio::awaitable<void>(std::optional<ProjectAddResult>)> onAdded;

    void observe(std::function<void(Field)> observer) { observers_.push_back(std::move(observer)); }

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
    template <class T>
    void put(T& slot, T value, Field field) {
        if (slot == value) return;
        slot = std::move(value);
        tell(field);
    }
    void tell(Field field);
    void seen(Field field) const { observed_[static_cast<int>(field)].read(); }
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
    std::vector<std::function<void(Field)>> observers_;
    platform::Observed observed_[11];  // by Field
    platform::WeakPtrFactory<AddProjectModel> weak_{this};
};

}  // namespace velto::kit
