#pragma once
// The hub's assistant providers (Claude Code, Codex, Hermes and whatever else it lists): each one's
// description, the copy its bots use and its state on each computer, and the row a screen shows for
// one provider on one computer.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/foundation/BotTestRan.h"
#include "VeltoKit/problems/PlainProblem.h"

namespace velto::kit {

struct ProviderStep {
    std::string title;
    std::string command;
    std::optional<std::string> note;

    static ProviderStep read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const ProviderStep&) const = default;
};

struct ProviderSteps {
    std::optional<ProviderStep> install;
    std::optional<ProviderStep> signIn;
    std::optional<ProviderStep> update;

    static ProviderSteps read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    bool operator==(const ProviderSteps&) const = default;
};

// A provider's state on one computer. "yes" and "no" are exact; any other text is "not known".
struct ProviderOnComputer {
    std::string machine;
    bool online = false;
    std::string installed;
    std::string signedIn;
    std::string canRun;
    std::optional<std::string> version;
    std::optional<std::string> engine;
    std::optional<std::string> status;
    std::optional<platform::Date> checkedAt;
    // The problem sentence, its detail and its action word ("set-up", "try-again", "sign-in").
    std::optional<std::string> words;
    std::optional<std::string> detail;
    std::optional<std::string> action;

    static ProviderOnComputer read(const platform::json::Obj& o);
    // The same keys; the check time in the hub's form, with milliseconds.
    platform::json::Ordered toJson() const;
    bool operator==(const ProviderOnComputer&) const = default;
};

// The copy of a provider that its bots use.
class ProviderCopy {
public:
    enum Value { linked, own };
    constexpr ProviderCopy(Value v) : value_(v) {}

    static std::optional<ProviderCopy> fromRaw(std::string_view raw);
    std::string_view rawValue() const;
    // "Existing", "Clean".
    std::string_view label() const;
    std::string_view says() const;
    // What switching to this copy means, for the provider of that name.
    std::string switchWords(std::string_view name) const;

    constexpr Value value() const { return value_; }
    bool operator==(const ProviderCopy&) const = default;

private:
    Value value_;
};

struct Provider {
    struct ProviderLook {
        std::string symbol;
        std::string color;
        static ProviderLook read(const platform::json::Obj& o);
        platform::json::Ordered toJson() const;
        bool operator==(const ProviderLook&) const = default;
    };

    std::string id;
    std::string name;
    std::string about;
    std::string copy;
    bool canKeepOwn = false;
    std::optional<std::string> leftAlone;
    std::vector<std::string> bots;
    std::vector<ProviderOnComputer> computers;
    ProviderSteps steps;
    std::optional<ProviderLook> look;

    static Provider read(const platform::json::Obj& o);
    platform::json::Ordered toJson() const;
    // Its own copy only when it may keep one and the hub says "own".
    ProviderCopy copyChoice() const;
    bool operator==(const Provider&) const = default;
};

// The reply of "provider.list", "provider.choose" and "provider.test". Nothing in it is read leniently:
// any missing or mistyped field, or a check time that doesn't read, fails the whole reply.
struct ProviderList {
    std::vector<Provider> providers;
    // The test that was just started.
    std::optional<BotTestRan> ran;

    static ProviderList read(const platform::json::Obj& o);
    // Written back with the keys it is read by, fields in their order; a field that holds none is left out.
    platform::json::Ordered toJson() const;
    bool operator==(const ProviderList&) const = default;
};

// One provider on one computer, with what a screen shows for it.
struct ProviderRow {
    class Status {
    public:
        enum Value { ready, signIn, install, useExisting, notHere, notChecked, failed };
        constexpr Status(Value v) : value_(v) {}
        static std::optional<Status> fromRaw(std::string_view raw);
        std::string_view rawValue() const;
        std::string_view word() const;
        enum class Mark { good, attention, quiet };
        Mark mark() const;
        constexpr Value value() const { return value_; }
        bool operator==(const Status&) const = default;

    private:
        Value value_;
    };
    using Mark = Status::Mark;

    Provider provider;
    std::optional<ProviderOnComputer> computer;

    // The entry of this computer when named and listed, else the first online one, else the first.
    static ProviderRow forThisComputer(Provider provider, const std::optional<std::string>& thisComputer);
    // The entry of that machine, or none.
    static ProviderRow on(Provider provider, const std::optional<std::string>& machine);

    std::optional<ProviderStep> installStep() const;
    std::optional<ProviderStep> signInStep() const;
    bool canUseExisting() const;
    std::optional<PlainProblem> problem() const;
    Status status() const;
    std::string installedWords() const;
    Mark installedMark() const;
    std::string signedInWords() const;
    std::optional<Mark> signedInMark() const;
    std::string version() const;
    bool canTest() const;
    std::optional<std::string> alsoOn() const;

    bool operator==(const ProviderRow&) const = default;

private:
    std::string installed() const;
    std::string signedIn() const;
};

namespace ProviderAge {
// "Couldn't refresh. Showing what Velto said 5 min ago." after a failed refresh with an earlier answer;
// else "Checked " and the age of the earliest check; none when any computer was never checked.
std::optional<std::string> line(const std::vector<std::optional<platform::Date>>& checked,
                                const std::optional<platform::Date>& heardAt, bool couldntRefresh, platform::Date now);
}  // namespace ProviderAge

}  // namespace velto::kit
