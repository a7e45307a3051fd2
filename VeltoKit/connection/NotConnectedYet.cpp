/*
 * Builds the connection texts that need joining or listing, and picks between phone and computer
 * wording. Each joined text or list is a static inside its function, made on the first call and
 * then returned by reference, so no other file's static can use it before it exists. The two
 * device functions return copies instead, because some choices are constants with no stored string
 * to refer to.
 */
#include "VeltoKit/connection/NotConnectedYet.h"

namespace velto::kit {

const std::string& NotConnectedYet::turnedOffDetailMac() {
    // Reads "Add this Mac again from Devices › Add a device in Velto on another Mac."
    static const std::string text = "Add this Mac again from " + std::string(addDevicePath) + " in Velto on another Mac.";
    return text;
}

const std::string& NotConnectedYet::phoneSentence() {
    // The first piece must be a std::string, since two plain literals can't be joined with +.
    static const std::string text = std::string("On your Mac, open Velto and finish setup if prompted. ") +
                                    "In the toolbar, open Pages, choose Devices under Tools, then click Add a device." +
                                    " Then scan the QR code or type the code in Velto on your iPhone.";
    return text;
}

const std::vector<std::string>& NotConnectedYet::wordsKept() {
    static const std::vector<std::string> words{"build", "key", "turned off"};
    return words;
}

std::string NotConnectedYet::sentenceFor(ConnectionDevice device) {
    // Only the phone has its own text; mac and browser share the other one.
    return device == ConnectionDevice::phone ? phoneSentence() : std::string(sentenceHere);
}

std::string NotConnectedYet::turnedOffDetailFor(ConnectionDevice device) {
    return device == ConnectionDevice::phone ? std::string(turnedOffDetailPhone) : turnedOffDetailMac();
}

const std::vector<std::string>& NotConnectedYet::SavedHubWords::all() {
    // A text added to SavedHubWords must be added here by hand to be listed.
    static const std::vector<std::string> words{std::string(brokenTitle), std::string(unreadTitle), std::string(tryAgain),
                                                std::string(joinAgain),   std::string(useThisMac),  std::string(useThisMacHelp),
                                                std::string(stillBroken)};
    return words;
}

const std::vector<std::string>& NotConnectedYet::JoinWords::all() {
    // onThisWiFi needs a name, so the list holds it with a sample one: "Velto on this Wi-Fi".
    static const std::vector<std::string> words{
        std::string(scan),      std::string(typeInstead),  std::string(scanStep),   std::string(codeStep),
        std::string(codeLabel), std::string(addressLabel), std::string(typeAddress), std::string(join),
        std::string(joining),   std::string(pickOne),      std::string(cameraOff),  std::string(openSettings),
        std::string(wifiOff),   std::string(scanHint),     std::string(joinAgain),  std::string(joinAgainSentence),
        onThisWiFi("Velto"),    std::string(offerTitle),   std::string(offerMoves)};
    return words;
}

}  // namespace velto::kit
