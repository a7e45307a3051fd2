/*
 * Checks how shareRows turns features and the set of switched-off ids into rows, and which
 * features get no row.
 */
#include <gtest/gtest.h>

#include "VeltoConnect/panel/SwitchRow.h"

namespace velto::connect {
namespace {

TEST(SwitchRow, SharesFollowTheirProofAndTheOffList) {
    using Feature = ConnectState::Feature;
    // Each proof value appears twice, once switched on and once in the off list, so the six
    // features cover every pairing.
    std::vector<Feature> features{{"files", "Files", Proof::yes},
                                  {"screen", "Screen", Proof::yes},
                                  {"mail", "Mail", Proof::no},
                                  {"camera", "Camera", Proof::no},
                                  {"notes", "Notes", Proof::unknown},
                                  {"music", "Music", Proof::unknown}};
    std::set<std::string> off{"screen", "camera", "music"};
    // Mail has no row, as it is unproven and not switched off, while Camera keeps its row because
    // it is in the off list. An unknown proof stays faint and "Not checked" whether on or off, and
    // rows keep the features' order.
    std::vector<SwitchRow> expected{
        {"files", "Files", true, Tone::good, std::nullopt, std::nullopt},
        {"screen", "Screen", false, Tone::faint, std::nullopt, std::nullopt},
        {"camera", "Camera", false, Tone::faint, std::nullopt, std::nullopt},
        {"notes", "Notes", true, Tone::faint, "Not checked", std::nullopt},
        {"music", "Music", false, Tone::faint, "Not checked", std::nullopt},
    };
    EXPECT_EQ(shareRows(features, off), expected);
    // Ids in the off list don't make rows by themselves; a row needs its feature.
    EXPECT_TRUE(shareRows({}, off).empty());
}

}  // namespace
}  // namespace velto::connect
