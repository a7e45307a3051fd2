#pragma once
// The join code: the user types a code (and the hub's address, unless a hub nearby gives it), the block
// hands it to the agent as "join.json" in the connect folder and words the agent's answer from
// "state.json", read once a second while the block is on screen. Its host owns this object for as long
// as the block shows. Main loop only.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Model.h"
#include "Platform/dispatch/Task.h"
#include "Platform/dispatch/WeakPtr.h"
#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"
#include "Platform/ui/Node.h"
#include "VeltoConnect/home/HubsOnNetwork.h"

namespace velto::connect {

// "state.json" as the block reads it.
struct JoinNews {
    struct Join {
        // None when its text doesn't read as a moment.
        std::optional<platform::Date> at;
        std::string state;
        std::optional<std::string> text;
        static Join read(const platform::json::Obj& o);
        bool operator==(const Join&) const = default;
    };
    std::string hub;
    std::optional<Join> join;

    static JoinNews read(const platform::json::Obj& o);
    // The folder's "state.json"; none when it is missing or doesn't read.
    static std::optional<JoinNews> inFolder(const std::filesystem::path& folder);
    bool operator==(const JoinNews&) const = default;
};

class JoinCodeBlock : public platform::Model {
public:
    static constexpr std::string_view unusable = "Type the code, and Velto's address if it isn't listed above.";
    static constexpr std::string_view couldNotSend = "Couldn't send the code. Try again.";
    static constexpr std::string_view notPickedUp = "Velto on this computer hasn't picked it up. Is it running?";
    static constexpr std::string_view didntWork = "That didn't work. Make a new code in Velto.";

    struct StatusLine {
        std::string words;
        bool problem = false;
        bool operator==(const StatusLine&) const = default;
    };

    // `look` asks the application to read the connect folder at once.
    JoinCodeBlock(platform::MainLoop& loop, platform::Clock& clock, kit::ServiceBrowserMaker makeBrowser,
                  std::function<void()> look, std::filesystem::path folder);
    ~JoinCodeBlock();

    const std::string& address() const { return address_; }
    const std::string& code() const { return code_; }
    void setAddress(std::string text) { assign(address_, std::move(text)); }
    void setCode(std::string text) { assign(code_, std::move(text)); }
    const std::optional<JoinNews>& news() const { return news_; }
    std::optional<platform::Date> sentAt() const { return sentAt_; }
    const std::optional<std::string>& problem() const { return problem_; }
    HubsOnNetwork& network() { return network_; }
    const HubsOnNetwork& network() const { return network_; }
    const std::filesystem::path& folder() const { return folder_; }

    void send();
    std::optional<StatusLine> statusLine() const;
    std::optional<JoinNews::Join> currentJoin() const;
    // The poll, while the block shows; `stopWatching()` ends it and the browse with it.
    void watch();
    void stopWatching();
    void removeJoinFile();

    ui::Node body() const;

    // Where the request is written; the stand-in for a failed write in tests.
    std::function<platform::Result<platform::Done>(const std::filesystem::path&, std::string_view)> write;

private:
    void pass();

    platform::MainLoop& loop_;
    platform::Clock& clock_;
    std::function<void()> look_;
    std::string address_, code_;
    std::optional<JoinNews> news_;
    std::optional<platform::Date> sentAt_;
    std::optional<std::string> problem_;
    HubsOnNetwork network_;
    std::filesystem::path folder_;
    platform::Task watching_;
    platform::WeakPtrFactory<JoinCodeBlock> weak_{this};
};

}  // namespace velto::connect
