#pragma once
// Whether voice is set up, found by polling an injected read: every 15 s until the first answer, every
// 300 s after it, and not at all while the application is away. Screens show the voice controls only
// when it is.

#include <asio/awaitable.hpp>

#include <functional>
#include <memory>
#include <optional>

#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Model.h"
#include "Platform/dispatch/Task.h"
#include "Platform/dispatch/WeakPtr.h"
#include "Platform/foundation/Result.h"
#include "VeltoKit/hub/ReadingPace.h"

namespace velto::kit {

enum class VoiceAvailabilityField { isSetUp, isKnown };

// Main loop only. Made shared: its poll holds it weakly.
class VoiceAvailability {
public:
    // Whether voice is set up; none when it can't tell. May run off the main loop.
    using Read = std::function<asio::awaitable<platform::Result<std::optional<bool>>>()>;

    struct Context {
        platform::MainLoop& loop;
        platform::Clock& clock;
        ReadingPace& pace = ReadingPace::shared();
    };

    static constexpr platform::Duration unknownEvery{15};
    static constexpr platform::Duration knownEvery{300};

    // Unknown and not set up until a read answers.
    static std::shared_ptr<VoiceAvailability> make(Context context, Read read);
    // Known at once, and every read answers `isSetUp`.
    static std::shared_ptr<VoiceAvailability> make(Context context, bool isSetUp);

    bool isSetUp() const { return isSetUp_; }
    bool isKnown() const { return isKnown_; }
    // Whether the voice controls are shown.
    bool shown() const { return isSetUp_; }
    bool polling() const { return task_.valid(); }

    // Starts polling; does nothing while a poll runs.
    void begin();
    // One read now; a failure or "can't tell" changes nothing.
    asio::awaitable<void> refresh();
    // Ends the poll, so that begin() starts a fresh one.
    void stop();

    // Told only when a field takes a new value.
    void observe(std::function<void(VoiceAvailabilityField)> observer) { fields_.observe(std::move(observer)); }

private:
    VoiceAvailability(Context context, Read read) : context_(context), read_(std::move(read)) {}
    static asio::awaitable<void> poll(platform::WeakPtr<VoiceAvailability> weak, Context context);

    Context context_;
    Read read_;
    bool isSetUp_ = false;
    bool isKnown_ = false;
    platform::Task task_;
    platform::FieldNotices<VoiceAvailabilityField> fields_;
    platform::WeakPtrFactory<VoiceAvailability> weak_{this};
};

}  // namespace velto::kit
