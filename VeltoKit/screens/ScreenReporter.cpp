/*
 * Runs a cycle: build a snapshot under tracking, compare it with the last one kept, write it in
 * the background if it differs, then wait for the next change. A tracked change or a deep link
 * goes through askWait to a timer, which calls report again, and that run tracks anew what the
 * build reads. The members are used on the main loop; a background write gets its own copies of
 * path and bytes, and posts back to the loop if it fails.
 */
#include "VeltoKit/screens/ScreenReporter.h"

#include <asio/post.hpp>
#include <asio/strand.hpp>

#include <system_error>

#include "Platform/foundation/AtomicFile.h"
#include "Platform/foundation/Date.h"

namespace velto::kit {

struct ScreenReporter::Writer {
    explicit Writer(asio::thread_pool& pool) : strand(asio::make_strand(pool.get_executor())) {}
    // One write at a time, each after the one before.
    asio::strand<asio::thread_pool::executor_type> strand;
};

namespace {

// False when either the folder or the file can't be made. A folder that already exists is no
// error.
bool writeSnapshot(const std::filesystem::path& file, const std::string& bytes) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) return false;
    return platform::writeFileAtomically(file, bytes, platform::WriteOptions{0644, false}).ok();
}

std::string stamp(const platform::Clock& clock) { return platform::iso8601::writeMillis(clock.now()); }

}  // namespace

std::shared_ptr<ScreenReporter> ScreenReporter::make(ScreenReporterContext context, std::filesystem::path file,
                                                     Build build) {
    // The constructor is private, so std::make_shared couldn't call it.
    return std::shared_ptr<ScreenReporter>(new ScreenReporter(context, std::move(file), std::move(build)));
}

ScreenReporter::ScreenReporter(ScreenReporterContext context, std::filesystem::path file, Build build)
    : context_(context), file_(std::move(file)), build_(std::move(build)),
      writer_(std::make_shared<Writer>(context.pool.pool())) {}

std::filesystem::path ScreenReporter::file(const std::filesystem::path& folder, std::string_view named) {
    std::string name;
    for (char c : named) {
        // "%" is escaped too, so two names can't share a file: "a/b" gives "a%2Fb", while a name
        // that is already "a%2Fb" gives "a%252Fb".
        if (c == '%')
            name += "%25";
        else if (c == '/')
            name += "%2F";
        else
            name += c;
    }
    return folder / "Screen" / (name + ".json");
}

void ScreenReporter::start() { report(); }

void ScreenReporter::noteLink(std::string_view url, const std::optional<ScreenLink::Problem>& problem) {
    lastLink_ = ScreenLastLink{std::string(url), !problem,
                               problem ? std::optional<std::string>(problem->why) : std::nullopt, stamp(context_.clock)};
    askWait(true);
}

void ScreenReporter::askWait(bool forLink) {
    // A running wait isn't prolonged by more changes, so steady changes can't hold off a report.
    // Only a link replaces a plain wait: after a change at 0 s, a link at 0.5 s brings the report
    // at 0.8 s instead of 2 s.
    if (waiting_.holds() && (!forLink || waitingForLink_)) return;
    waiting_ = context_.clock.after(forLink ? linkDebounce : debounce, [weak = weak_.weak()] {
        auto* self = weak.get();
        if (!self) return;
        // Released before the report; if the handle still held, askWait would take later changes
        // as already waited for.
        self->waiting_.release();
        self->waitingForLink_ = false;
        self->report();
    });
    waitingForLink_ = forLink;
}

void ScreenReporter::report() {
    std::optional<ScreenSnapshot> built;
    auto& loop = context_.loop;
    tracking_ = platform::Tracking::run([&] { built.emplace(build_()); },
                                       [weak = weak_.weak(), &loop] {
                                           loop.post([weak] {
                                               if (auto* self = weak.get()) self->askWait(false);
                                           });
                                       });
    ScreenSnapshot snapshot = std::move(*built);
    // Set before the comparison, so a newly noted link counts as a difference even when the screen
    // itself is unchanged.
    snapshot.lastLink = lastLink_;
    if (written_) {
        ScreenSnapshot before = *written_;
        // The time is left out of the comparison, or the stamp of the last write would make every
        // snapshot look new.
        before.at = snapshot.at;
        if (before == snapshot) return;
    }
    snapshot.at = stamp(context_.clock);
    // Kept before the write ends, so later reports compare with the newest snapshot. A failed
    // write clears it, and the next report then writes even without a change.
    written_ = snapshot;
    // The loop is held by reference and must outlive writes still queued; `weak` is only looked
    // into back on the loop.
    asio::post(writer_->strand, [weak = weak_.weak(), &loop, file = file_, bytes = snapshot.fileText()] {
        if (writeSnapshot(file, bytes)) return;
        loop.post([weak] {
            if (auto* self = weak.get()) self->written_.reset();
        });
    });
}

}  // namespace velto::kit
