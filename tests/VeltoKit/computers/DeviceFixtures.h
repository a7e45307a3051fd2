#pragma once
// The kept snapshot and control reply of three computers (a laptop, a router, a paired Mac with a thing
// of every kind), read with the kit's own readers, at the moment they were taken; names in en_US.

#include <string>

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include "Platform/foundation/Json.h"
#include "VeltoKit/devices/ControlView.h"
#include "VeltoKit/status/Status.h"
#include "tests/VeltoKit/foundation/RecordTesting.h"
#include "tests/support/TempDir.h"

namespace velto::kit::devtest {

inline platform::Date fixtureNow() { return *platform::json::parseHubTime("2026-03-01T12:00:00Z"); }
inline platform::Date at(const char* text) { return *platform::json::parseHubTime(text); }

inline status::Status fixtureStatus() {
    auto read = status::Status::decoded(test::readWholeFile(test::sourceDir() / "tests/fixtures/devices/status-computers.json"));
    if (!read) ADD_FAILURE() << read.error().message();
    return read ? *read : status::Status{};
}

inline ControlView fixtureControl() {
    return test::mustRead<ControlView>(test::readWholeFile(test::sourceDir() / "tests/fixtures/devices/control-computers.json"));
}

inline const status::Machine& machineOf(const status::Status& s, const std::string& id) {
    for (const auto& m : s.machines)
        if (m.id == id) return m;
    throw std::runtime_error("no machine " + id);
}

inline const status::Check& checkOf(const status::Status& s, const std::string& name) {
    for (const auto& c : s.checks)
        if (c.name == name) return c;
    throw std::runtime_error("no check " + name);
}

// The process's collation and search in en_US for the life of a test.
class EnglishNames : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = icu::Locale::getDefault();
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
    }
    void TearDown() override {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(saved_, status);
    }

private:
    icu::Locale saved_;
};

}  // namespace velto::kit::devtest
