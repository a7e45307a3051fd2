#pragma once
// The JSON names a header needs to declare readers and writers, without the JSON libraries: a record's
// header declares `read(const json::Obj&)` and `toJson()` with these, and its .cpp includes Json.h.

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace velto::platform::json {

struct DecodeError {
    enum class Kind { syntax, missingKey, wrongType, corrupted };
    Kind kind = Kind::corrupted;
    std::string path;         // coding path, e.g. "messages[3].run.startedAt"; empty at the top
    std::string description;  // e.g. "Not an ISO 8601 time: yesterday"

    // "description" at the top, else "path: description".
    std::string message() const;
    bool operator==(const DecodeError&) const = default;
};

class Val;
class Arr;
class Obj;

// Decode<T>::read(const Val&) -> T, for every type a record can hold; a header may declare a
// specialisation's `read` and define it in its .cpp.
template <class T, class Enable = void>
struct Decode;

using Ordered = nlohmann::ordered_json;

}  // namespace velto::platform::json
