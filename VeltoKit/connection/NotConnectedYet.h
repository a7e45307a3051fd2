/*
 * Holds the wording for screens shown before a hub is joined or after it stops accepting the app.
 * Fixed texts are compile-time constants; those joined from pieces are functions returning a
 * string built once. Callers that know their device ask sentenceFor or turnedOffDetailFor, while
 * the nested structs group the wording of the saved-hub and join screens. Several texts quote
 * labels that other constants hold, so they have to change together.
 */
#pragma once
// The texts of the not-connected, turned-off, saved-hub and join screens, chosen by device.

#include <string>
#include <string_view>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "VeltoKit/connection/ConnectionState.h"

namespace velto::kit {

struct NotConnectedYet {
    static constexpr std::string_view title = "Not connected to a Velto yet";
    static constexpr std::string_view turnedOffTitle = "Your Velto turned this app off";
    // This route through Pages, Tools and Devices is also spelled out in phoneMacStep and
    // phoneSentence. When a menu or button is renamed, all three need the new name, and
    // addDevicePath its shorter form.
    static constexpr std::string_view turnedOffDetailPhone =
        "On your Mac, open Velto. In the toolbar, open Pages, choose Devices under Tools, then click Add a device. "
        "Make a new code.";
    static const std::string& turnedOffDetailMac();
    // Another name for the Mac text, returning the same string object; phones need
    // turnedOffDetailFor.
    static const std::string& turnedOffDetail() { return turnedOffDetailMac(); }
    // Built into turnedOffDetailMac, so an edit here changes that sentence as well.
    static constexpr std::string_view addDevicePath = "Devices › Add a device";
    static constexpr std::string_view openConnect = "Open Velto Connect";
    static constexpr std::string_view connectBundleID = "com.kestrelby.velto.connect";
    static constexpr std::string_view connectMissing =
        "Velto Connect isn't on this Mac yet. It comes in the same download as Velto (the Install Velto disk image). "
        "Open that and drag it in.";
    // Written for someone already at the Mac, so it leaves out the "On your Mac" and iPhone parts
    // that phoneSentence has.
    static constexpr std::string_view phoneMacStep =
        "Open Velto and finish setup if prompted. In the toolbar, open Pages, choose Devices under Tools, then click "
        "Add a device.";
    static const std::string& phoneSentence();
    // What sentenceFor gives to mac and browser; a phone gets the steps for pairing instead.
    static constexpr std::string_view sentenceHere = "Chat with your bots, follow their work, and answer their requests.";
    // The same text under a second name, so an edit to sentenceHere reaches both.
    static constexpr std::string_view sentence = sentenceHere;
    static constexpr std::string_view haveAddress = "Connect to an existing Velto";
    static const std::vector<std::string>& wordsKept();
    static constexpr platform::Duration lookEvery{3};

    // Returns a new string on each call, so the caller may keep or change it freely.
    static std::string sentenceFor(ConnectionDevice device);
    static std::string turnedOffDetailFor(ConnectionDevice device);

    // Kept apart from JoinWords because both have a joinAgain with different words: "Connect
    // again" here, "Join again" there.
    struct SavedHubWords {
        static constexpr std::string_view brokenTitle = "Can't sign in to your Velto";
        static constexpr std::string_view unreadTitle = "Opening your Velto";
        static constexpr std::string_view tryAgain = "Try again";
        static constexpr std::string_view joinAgain = "Connect again";
        static constexpr std::string_view useThisMac = "Use This Mac's Velto";
        static constexpr std::string_view useThisMacHelp =
            "Forgets the Velto this Mac joined and starts again with the one set up on this Mac, if there is one.";
        // Points the reader to the joinAgain and useThisMac choices, so its wording has to keep
        // pace with those two labels.
        static constexpr std::string_view stillBroken =
            "Still can't read it. Connect again with a new code, or use the Velto on this Mac.";
        static const std::vector<std::string>& all();
    };

    struct JoinWords {
        static constexpr std::string_view connectToMac = "Connect to your Mac";
        static constexpr std::string_view scan = "Scan the QR code";
        static constexpr std::string_view typeInstead = "Type the code instead";
        // This step and codeStep both end by naming the Join button, so they must follow any
        // change to the join label below.
        static constexpr std::string_view scanStep = "Scan the QR code shown on your Mac, then tap Join.";
        static constexpr std::string_view codeStep = "Enter the code shown on your Mac, then tap Join.";
        static constexpr std::string_view codeLabel = "Code";
        static constexpr std::string_view addressLabel = "Address";
        static constexpr std::string_view addressPrompt = "studio-mac.local:7480";
        static constexpr std::string_view typeAddress = "Type an address instead";
        static constexpr std::string_view join = "Join";
        static constexpr std::string_view joining = "Joining…";
        static constexpr std::string_view pickOne = "Pick your Velto above.";
        // Names the Settings path and offers the code as the way on without a camera, just as
        // wifiOff offers typing the address when the search isn't allowed.
        static constexpr std::string_view cameraOff =
            "Velto can't use the camera. Allow it in Settings › Apps › Velto, or type the code.";
        static constexpr std::string_view openSettings = "Open Settings";
        static constexpr std::string_view wifiOff =
            "Velto can't search this Wi-Fi. Allow it in Settings › Privacy & Security › Local Network, or type the "
            "address.";
        static constexpr std::string_view scanHint = "Point the camera at the QR code on the Mac.";
        static constexpr std::string_view joinAgain = "Join again";
        static constexpr std::string_view joinAgainSentence = "Scan the new QR code, or type its code here.";
        static constexpr std::string_view offerTitle = "Join this Velto?";
        static constexpr std::string_view offerMoves = "This phone uses another Velto now. Joining moves it to this one.";
        // Puts the name in front as given: "Studio" becomes "Studio on this Wi-Fi". An empty name
        // leaves a leading space.
        static std::string onThisWiFi(std::string_view name) { return std::string(name) + " on this Wi-Fi"; }
        static const std::vector<std::string>& all();
    };
};

}  // namespace velto::kit
