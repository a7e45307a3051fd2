/*
 * Lets the user type or pick a hub address, enter a code and follow the join, talking to the other
 * side through two files in one folder. send writes join.json and notes the time; a pass each
 * second reads state.json back, tidies up the request and fills an empty address. The status words
 * are worked out afresh from the kept problem, the send time and the last news read, so time alone
 * can change them. The network browse runs alongside the watch and stops with it.
 */
#include "VeltoConnect/home/JoinCodeBlock.h"

#include "Platform/foundation/AtomicFile.h"
#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "Platform/log/Logger.h"
#include "VeltoConnect/connect/ConnectWrites.h"
#include "VeltoConnect/connect/IsoDate.h"
#include "VeltoConnect/look/Buttons.h"

namespace velto::connect {

namespace fs = std::filesystem;
namespace json = platform::json;
using platform::Date;
using std::optional;
using std::string;

// The time may come out as none, and currentJoin then ignores the whole answer.
JoinNews::Join JoinNews::Join::read(const json::Obj& o) {
    return Join{isoDate(o.required<string>("at")), o.required<string>("state"), o.optional<string>("text")};
}

JoinNews JoinNews::read(const json::Obj& o) { return JoinNews{o.required<string>("hub"), o.optional<Join>("join")}; }

// A missing file and one that can't be decoded both give none, so a pass that meets either forgets
// the news it held.
optional<JoinNews> JoinNews::inFolder(const fs::path& folder) {
    auto bytes = platform::readFile(folder / "state.json");
    if (!bytes) return std::nullopt;
    auto decoded = json::decode<JoinNews>(*bytes);
    if (!decoded) return std::nullopt;
    return std::move(decoded).value();
}

JoinCodeBlock::JoinCodeBlock(platform::MainLoop& loop, platform::Clock& clock, kit::ServiceBrowserMaker makeBrowser,
                             std::function<void()> look, fs::path folder)
    : loop_(loop),
      clock_(clock),
      look_(std::move(look)),
      network_(loop, std::move(makeBrowser)),
      folder_(std::move(folder)) {
    // The file is private from its first byte (the temporary file is made 0600), and new folders 0700.
    write = [](const fs::path& file, std::string_view bytes) -> platform::Result<platform::Done> {
        // The folder has to exist before the file can be written in it; failing to make it is
        // returned as the write's own failure.
        if (auto made = makePrivateFolder(file.parent_path()); !made) return made;
        return platform::writeFileAtomically(file, bytes, {.mode = 0600});
    };
}

JoinCodeBlock::~JoinCodeBlock() = default;

void JoinCodeBlock::send() {
    // An old problem is cleared first because statusLine puts it above everything else, and it
    // would hide the new attempt.
    assign(problem_, std::nullopt);
    auto request = joinRequest(address_, code_, clock_.now());
    if (!request) {
        assign(problem_, string(unusable));
        return;
    }
    json::Ordered o;
    // The request is a sorted map, so the keys are added as "at", "code", "hub".
    for (const auto& [key, value] : *request) o[key] = value;
    auto written = write(folder_ / "join.json", json::text(o));
    if (!written) {
        platform::Logger("Velto Connect", "join").error("Velto Connect: could not write join.json: %@",
                                                        written.error().message);
        assign(problem_, string(couldNotSend));
        return;
    }
    // Set only after a successful write, so a failed one never starts the waiting words. It is
    // stored without assign, hence the changed() call.
    sentAt_ = clock_.now();
    changed();
    // Posted rather than called, so look_ runs after send has returned.
    if (look_) loop_.post(look_);
}

optional<JoinNews::Join> JoinCodeBlock::currentJoin() const {
    if (!sentAt_ || !news_ || !news_->join) return std::nullopt;
    const auto& at = news_->join->at;
    // state.json may still hold the answer to an earlier request, so older answers are ignored,
    // with one second allowed for rounding in the stamps. For a send at 10:00:05.4 the bound is
    // 10:00:04.4: an answer stamped 10:00:05 counts, one stamped 10:00:04 doesn't.
    if (!at || *at < *sentAt_ - platform::Duration(1)) return std::nullopt;
    return news_->join;
}

optional<JoinCodeBlock::StatusLine> JoinCodeBlock::statusLine() const {
    // The order is the precedence: a local problem, nothing sent yet, a matching answer, then the
    // wait.
    if (problem_) return StatusLine{*problem_, true};
    if (!sentAt_) return std::nullopt;
    if (auto join = currentJoin()) {
        if (join->state == "claiming") return StatusLine{"Adding this computer…", false};
        if (join->state == "joined") return StatusLine{"Added. Connecting…", false};
        // Any state other than "claiming" and "joined" is shown as a problem, in the answer's own
        // words when it has them.
        return StatusLine{join->text ? *join->text : string(didntWork), true};
    }
    // Reached only without an answer, so one that comes after the 15 seconds still replaces these
    // words.
    if (clock_.now() - *sentAt_ > platform::Duration(15)) return StatusLine{string(notPickedUp), true};
    return StatusLine{"Sending…", false};
}

void JoinCodeBlock::removeJoinFile() {
    // sentAt_ isn't reset, so passes keep coming here after the file has gone; ec keeps a failed
    // removal from throwing.
    std::error_code ec;
    fs::remove(folder_ / "join.json", ec);
}

void JoinCodeBlock::pass() {
    // start does nothing while a browse runs, so this revives one that failed. After a refusal it
    // isn't retried each second.
    if (!network_.notAllowed()) network_.start();
    news_ = JoinNews::inFolder(folder_);
    auto join = currentJoin();
    const bool joined = join && join->state == "joined";
    if (joined && !code_.empty()) code_.clear();
    // The request holds the code, so it is removed once joined, or after 60 seconds without that.
    // Between 15 and 60 seconds the screen already says it wasn't picked up, yet the file is still
    // there to be taken.
    if (sentAt_ && (joined || clock_.now() - *sentAt_ > platform::Duration(60))) removeJoinFile();
    // Only an empty field is filled, so typed text isn't overwritten. The hub from state.json goes
    // before a found one, and with two or more found the choice is left to the user.
    if (address_.empty() && news_ && !news_->hub.empty()) address_ = news_->hub;
    if (address_.empty() && network_.found().size() == 1) address_ = network_.found().front().address;
    // Redrawn on every pass, so the words that depend on the time move on.
    changed();
}

void JoinCodeBlock::watch() {
    // One loop at a time: a second call while the task runs changes nothing.
    if (watching_.valid() && !watching_.done()) return;
    // Unlike pass, this doesn't look at notAllowed(), so each new watch asks for the network once
    // more even after a refusal.
    network_.start();
    // The weak pointer and clock are parameters because captures wouldn't outlive the lambda
    // object. The clock is held by reference, so it must outlive the task.
    watching_ = platform::spawn(loop_, [](platform::WeakPtr<JoinCodeBlock> weak, platform::Clock& clock) -> asio::awaitable<void> {
        for (;;) {
            {
                // Looked up again on every turn, in a scope that closes before the sleep, so the
                // loop ends by itself once the block has gone.
                auto self = weak;
                if (!self) co_return;
                self->pass();
            }
            if (!co_await clock.sleep(platform::Duration(1))) break;
        }
        auto self = weak;
        if (self) self->network_.stop();
    }(weak_.weak(), clock_));
}

void JoinCodeBlock::stopWatching() {
    // The browse is stopped here without waiting for the task to reach its own stop; stopping
    // twice does no harm, as stop accepts an absent browser.
    watching_.cancel();
    network_.stop();
}

ui::Node JoinCodeBlock::body() const {
    std::vector<ui::Node> items;
    items.push_back(ui::Text("Got a code? In Velto, it's Devices › Add a device.")
                        .font(ui::Font::callout)
                        .colour(ui::Colour::secondary));
    // Drawing changes nothing; the cast is for the callbacks, which call setters and send later.
    // They hold a plain pointer, so the nodes mustn't be used after this block is gone.
    auto* self = const_cast<JoinCodeBlock*>(this);
    for (const auto& hub : network_.found()) {
        // Compared by text, so a typed address that equals a found one is marked as chosen too.
        const bool chosen = address_ == hub.address;
        items.push_back(ui::HStack({ui::Symbol("wifi").colour(chosen ? ui::Colour::accent : ui::Colour::secondary)
                                        .accessibilityHidden(),
                                    ui::Text(hub.name + " on this network").lineLimit(1), ui::Spacer(),
                                    ui::view(SmallButton{chosen ? "Chosen" : "Use", false,
                                                         [self, a = hub.address] { self->setAddress(a); }})})
                            .spacing(8)
                            .alignment(ui::Align::center)
                            .identity(hub.id));
    }
    if (network_.notAllowed())
        items.push_back(ui::Text("Connect isn't allowed to look at your network. The Avahi daemon refused, so type the "
                                 "address.")
                            .font(ui::Font::callout)
                            .colour(ui::Colour::secondary));
    const string prompt = network_.found().empty() ? "Velto address, like https://velto.example.com"
                                                   : "Velto address, or choose one above";
    items.push_back(ui::TextField(prompt, address_, [self](const string& t) { self->setAddress(t); })
                        .onSubmit([self] { self->send(); })
                        .accessibility("Velto address"));
    items.push_back(ui::HStack({ui::TextField("Code", code_, [self](const string& t) { self->setCode(t); })
                                    .onSubmit([self] { self->send(); }),
                                ui::view(SmallButton{"Add", true, [self] { self->send(); }})})
                        .spacing(8)
                        .alignment(ui::Align::center));
    // Worked out at drawing time from the clock, which is why pass asks for a redraw even when
    // nothing else has changed.
    if (auto line = statusLine())
        items.push_back(ui::Text(line->words)
                            .font(ui::Font::callout)
                            .colour(line->problem ? ui::Colour::red : ui::Colour::secondary));
    return ui::VStack(std::move(items))
        .spacing(8)
        .alignment(ui::Align::leading)
        .frame(ui::Frame{.maxWidth = ui::infinity, .alignment = ui::Align::leading});
}

}  // namespace velto::connect
