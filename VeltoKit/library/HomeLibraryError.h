#pragma once
// The error of a home library call made while the hub is known to lack the home library: it is thrown
// before anything is sent, and its words name the feature.

#include <string>
#include <variant>

#include "VeltoKit/connection/HubFailure.h"

namespace velto::kit {

struct HomeLibraryError {
    enum class Kind { notYet };
    Kind kind = Kind::notYet;
    // The feature as the subject of a sentence, with its capital: "Saving a skill".
    std::string feature;

    static HomeLibraryError notYet(std::string feature) { return {Kind::notYet, std::move(feature)}; }
    std::string errorDescription() const { return feature + " isn't available on this Velto server yet."; }
    bool operator==(const HomeLibraryError&) const = default;
};

// A home library call fails with the hub call's failure as it came, or without asking.
using HomeLibraryFailure = std::variant<HubFailure, HomeLibraryError>;

}  // namespace velto::kit
