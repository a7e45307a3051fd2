#pragma once
// The agents' own account of this computer, read from "state.json" in the connect folder.
// The application never writes that file. Texts are kept exactly as read; its moments are read as dates
// (none when the text, of the right type, doesn't read as one).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "Platform/foundation/Result.h"

namespace velto::connect {

namespace json = platform::json;

// Whether something is proven to work. Any text other than "yes" and "no" reads as unknown.
enum class Proof { yes, no, unknown };

struct ConnectState {
    struct LastError {
        std::optional<platform::Date> at;
        std::string text;
        static LastError read(const json::Obj& o);
        bool operator==(const LastError&) const = default;
    };

    struct Pairing {
        std::string code;
        std::optional<platform::Date> expiresAt;
        static Pairing read(const json::Obj& o);
        bool operator==(const Pairing&) const = default;
    };

    struct Running {
        std::string bot;
        std::string name;
        static Running read(const json::Obj& o);
        bool operator==(const Running&) const = default;
    };

    struct Feature {
        std::string id;
        std::string name;
        Proof proof = Proof::unknown;
        static Feature read(const json::Obj& o);
        bool operator==(const Feature&) const = default;
    };

    struct Restart {
        std::string asked;
        int64_t waitingFor = 0;
        static Restart read(const json::Obj& o);
        bool operator==(const Restart&) const = default;
    };

    struct Step {
        std::string title;
        std::string command;
        std::optional<std::string> note;
        static Step read(const json::Obj& o);
        bool operator==(const Step&) const = default;
    };

    // Read leniently: a step that doesn't read is none, the others stay.
    struct Setup {
        std::optional<Step> install;
        std::optional<Step> signIn;
        std::optional<Step> adapter;
        static Setup read(const json::Val& v);
        bool operator==(const Setup&) const = default;
    };

    // Read leniently: a bad status is "unknown", checks that don't read are dropped.
    struct Test {
        struct Check {
            std::string level;
            std::string message;
            std::optional<std::string> hint;
            std::optional<std::string> words;
            std::optional<std::string> detail;
            static Check read(const json::Obj& o);
            bool operator==(const Check&) const = default;
        };
        std::string status = "unknown";
        std::vector<Check> checks;
        static Test read(const json::Val& v);
        bool operator==(const Test&) const = default;
    };

    struct Home {
        std::string mode;
        std::optional<std::string> folder;
        std::optional<std::string> why;
        std::optional<std::string> asked;
        std::optional<std::string> own;
        std::optional<bool> picked;
        static Home read(const json::Obj& o);
        bool operator==(const Home&) const = default;
    };

    struct Own {
        // Any text other than the four wire forms reads as none.
        enum class State { none, installing, ready, failed };
        State state = State::none;
        std::optional<std::string> version;
        std::optional<std::string> why;
        static Own read(const json::Obj& o);
        bool operator==(const Own&) const = default;
    };

    struct Bot {
        std::string id;
        std::string name;
        Proof proof = Proof::unknown;
        std::optional<Proof> installed;
        std::optional<Proof> signedIn;
        std::optional<bool> checking;
        std::optional<std::string> lacks;
        std::optional<std::string> detail;
        std::optional<Setup> setup;
        std::optional<std::string> from;
        std::optional<std::string> problem;
        std::optional<Test> test;
        std::optional<Home> home;
        std::optional<Own> own;
        static Bot read(const json::Obj& o);
        bool operator==(const Bot&) const = default;
    };

    std::optional<platform::Date> at;
    std::string machine;
    std::string hub;
    std::string connection;
    std::optional<std::string> connectedSince;
    std::optional<platform::Date> lastContact;
    std::optional<LastError> lastError;
    std::optional<Pairing> pairing;
    std::vector<Running> running;
    std::optional<bool> checking;
    std::optional<platform::Date> checkedAt;
    std::vector<Bot> bots;
    std::vector<Feature> features;
    std::optional<Restart> restart;

    static ConnectState read(const json::Obj& o);
    // The whole record from the bytes of "state.json", or why it doesn't read.
    static platform::Result<ConnectState, json::DecodeError> decode(std::string_view bytes);

    bool operator==(const ConnectState&) const = default;
};

// One read of "state.json": the record, no file, or a file that doesn't make a record.
struct Reading {
    struct NoFile {
        bool operator==(const NoFile&) const = default;
    };
    struct Unreadable {
        bool operator==(const Unreadable&) const = default;
    };

    std::variant<ConnectState, NoFile, Unreadable> value = NoFile{};

    static Reading state(ConnectState s) { return Reading{std::move(s)}; }
    static Reading noFile() { return Reading{NoFile{}}; }
    static Reading unreadable() { return Reading{Unreadable{}}; }

    // From the bytes of an existing file (absent bytes: the file couldn't be read).
    static Reading fromBytes(const std::optional<std::string>& bytes);

    const ConnectState* stateIfAny() const { return std::get_if<ConnectState>(&value); }
    bool isNoFile() const { return std::holds_alternative<NoFile>(value); }
    bool isUnreadable() const { return std::holds_alternative<Unreadable>(value); }

    bool operator==(const Reading&) const = default;
};

}  // namespace velto::connect

namespace velto::platform::json {
template <>
struct Decode<connect::Proof> {
    static connect::Proof read(const Val& v);
};
template <>
struct Decode<connect::ConnectState::Own::State> {
    static connect::ConnectState::Own::State read(const Val& v);
};
}  // namespace velto::platform::json
