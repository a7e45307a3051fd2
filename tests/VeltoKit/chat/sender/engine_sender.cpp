// Sends one message to chat "c1" through a chat engine with its unsent store, then runs until killed:
// argv[1] the store's folder, argv[2] the hub's address, argv[3] the words. Nothing here waits on its
// clock, so a send the hub holds stays held.

#include <filesystem>
#include <memory>
#include <string>

#include "Platform/dispatch/BackgroundPool.h"
#include "Platform/dispatch/Clock.h"
#include "Platform/dispatch/MainLoop.h"
#include "Platform/dispatch/Task.h"
#include "Platform/net/HttpSession.h"
#include "Platform/net/Url.h"
#include "Platform/widgetkit/WidgetCenter.h"
#include "VeltoKit/chat/ChatEngine.h"
#include "VeltoKit/chat/FileUnsentStore.h"
#include "VeltoKit/connection/HubSignals.h"
#include "VeltoKit/hub/HubClient.h"
#include "VeltoKit/status/WidgetRefresh.h"

using namespace velto;

int main(int argc, char** argv) {
    // Exit status 2 means the arguments were unusable: a wrong count, or a hub address that
    // Url::parse turns down. Status 1 further down means the loop stopped before the engine had
    // started.
    if (argc != 4) return 2;
    auto address = platform::Url::parse(argv[2]);
    if (!address) return 2;
    platform::MainLoop loop;
    platform::BackgroundPool pool{loop, 1};
    platform::ManualClock clock{loop, platform::Date{1'000'000}};
    platform::WidgetCenter centre{[&clock] { return clock.now(); }};
    kit::WidgetRefresh widgets{loop, clock, centre};
    kit::HubSignals signals;
    platform::HttpSession::Options options;
    options.threads = 2;
    auto session = std::make_shared<platform::HttpSession>(options);
    auto client = std::make_shared<kit::HubClient>(*address, "vk_test_key_0123", session, false, nullptr, clock, signals);
    auto store = std::make_shared<kit::FileUnsentStore>(std::filesystem::path(argv[1]), pool,
                                                        [] { return platform::Date{}; });
    // The context holds references and a raw pointer to locals of main. They are declared before
    // the store and the engine, so on a return they are destroyed after main's own handles to
    // those two.
    kit::ChatEngineContext context{loop, clock, widgets, nullptr, signals, &pool};
    auto engine = kit::ChatEngine::make(context, {.client = client,
                                                  .store = store,
                                                  .resendWait = platform::Duration(5),
                                                  .frame = platform::Duration(0),
                                                  .listPace = platform::Duration(0.2),
                                                  .steadyAfter = platform::Duration(30),
                                                  .sendRetryWait = platform::Duration(2)});
    // Assigned before start() is spawned, so the engine has its sender from its first step on the
    // loop.
    engine->senderLoop = &kit::ChatEngine::routeSender;
    // Spawning alone does not finish the start. runUntil turns the loop until started() is true,
    // and the message is written only after that.
    platform::spawn(loop, engine->start()).detach();
    if (!loop.runUntil([&] { return engine->started(); })) return 1;
    const kit::Route chat = kit::Route::chat("c1");
    // send() is given a route and no words, so the text has to be in that route's draft first.
    // Swapping these two calls would leave nothing to send.
    engine->setDraftText(argv[3], chat);
    engine->send(chat, false);
    // Work the send leaves on the loop goes forward here, for as long as the process lives.
    loop.run();
}
