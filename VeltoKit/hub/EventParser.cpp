#include "VeltoKit/hub/EventParser.h"

#include "Platform/foundation/Utf8.h"
#include "VeltoKit/problems/ProblemText.h"

namespace velto::kit {

namespace {

// The id goes back to the hub in a header line, where a control character could end the line early.
bool fitsInHeader(std::string_view id) {
    for (unsigned char c : id)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

}  // namespace

EventParser::EventParser(Sink sink) : sink_(std::move(sink)), log_("VeltoKit", "HubClient") {}

void EventParser::line(std::string_view line) {
    if (line.empty()) {
        if (pendingId_ && !eventName_) readyId_ = pendingId_;
        pendingId_.reset();
        // A name without data ends with its record, so it can't give the next record's data a meaning.
        eventName_.reset();
    } else if (line.front() == ':') {
        sink_(Output::of(HubEvent{HubEvent::Alive{}}, std::nullopt, 0));
        return;
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
        auto field = line.substr(0, colon);
        auto value = line.substr(colon + 1);
        if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        if (field == "event") {
            eventName_ = platform::utf8WithReplacement(value);
        } else if (field == "id") {
            if (fitsInHeader(value)) pendingId_ = platform::utf8WithReplacement(value);
        } else if (field == "data" && eventName_) {
            data(value);
        }
    }
    if (readyId_) {
        sink_(Output::of(std::nullopt, std::move(readyId_), 0));
        readyId_.reset();
    }
}

void EventParser::data(std::string_view value) {
    std::string name = std::move(*eventName_);
    eventName_.reset();
    if (pendingId_) {
        readyId_ = std::move(pendingId_);
        pendingId_.reset();
    }
    std::size_t leftOut = 0;
    auto read = HubEvent::fromRecord(name, value, &leftOut);
    if (!read) {
        // The decoder may quote the record's values; secrets among them stay out of the log.
        log_.error("Skipped a stream record it couldn't read: %{public}s", ProblemText::redact(read.error().message()));
        return;
    }
    if (leftOut > 0) log_.error("Left out %{public}ld %{public}s this build can't read", leftOut, "bot(s)");
    // The id goes with its event, so it is kept only once the event has been taken.
    if (read.value()) {
        sink_(Output::of(std::move(*read.value()), std::move(readyId_), value.size()));
        readyId_.reset();
    }
}

}  // namespace velto::kit
