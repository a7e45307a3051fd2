/*
 * Checks that the wording shown before a device is connected fits the device, with the browser
 * sharing the Mac's turned-off text.
 */
#include <gtest/gtest.h>

#include "VeltoKit/connection/NotConnectedYet.h"

using namespace velto::kit;

TEST(NotConnectedYet, WordsByDevice) {
    EXPECT_EQ(NotConnectedYet::sentenceFor(ConnectionDevice::browser), NotConnectedYet::sentence);
    EXPECT_EQ(NotConnectedYet::sentenceFor(ConnectionDevice::phone), NotConnectedYet::phoneSentence());
    EXPECT_EQ(NotConnectedYet::turnedOffDetailFor(ConnectionDevice::browser), NotConnectedYet::turnedOffDetailMac());
    EXPECT_EQ(NotConnectedYet::turnedOffDetailMac(), "Add this Mac again from Devices › Add a device in Velto on another Mac.");
    EXPECT_EQ(NotConnectedYet::JoinWords::onThisWiFi("Velto"), "Velto on this Wi-Fi");
    // The count and the position are fixed here, so adding, removing or reordering words means
    // updating these numbers as well.
    EXPECT_EQ(NotConnectedYet::JoinWords::all().size(), 19u);
    EXPECT_EQ(NotConnectedYet::SavedHubWords::all().at(2), "Try again");
}
