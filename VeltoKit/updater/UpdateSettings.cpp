/*
 * Reads and writes the updater's preferences in the user defaults, and decides when its notice
 * shows and what its details say. The setters do little checking, so the getters do it and fall
 * back when a stored value has the wrong type or is out of range. The bundle functions take the
 * installed version and a manifest address from the application's own facts.
 */
#include "VeltoKit/updater/UpdateSettings.h"

#include <memory>

#include <nlohmann/json.hpp>
#include <unicode/datefmt.h>
#include <unicode/unistr.h>

#include "Platform/foundation/ThreadAnnotations.h"
#include "Platform/foundation/Utf8.h"
#include "VeltoKit/updater/AppUpdates.h"

namespace velto::kit {

std::string UpdateSettings::url() const {
    if (auto stored = defaults_->get(AppUpdates::urlKey)) {
        // A stored value that isn't text counts as not stored, and the bundle's address answers
        // instead.
        if (stored->is_string()) return stored->get<std::string>();
    }
    return bundled_.value_or("");
}

void UpdateSettings::setUrl(std::string_view text) { defaults_->set(AppUpdates::urlKey, std::string(platform::trimWhitespace(text))); }

int64_t UpdateSettings::everyHours() const {
    auto stored = defaults_->getInt(AppUpdates::everyHoursKey);
    // setEveryHours stores any number, so the choice is narrowed here: a stored 12 comes back as
    // 12, a stored 5 as the default.
    if (stored && (*stored == 0 || *stored == 6 || *stored == 12 || *stored == 168)) return *stored;
    return AppUpdates::defaultEveryHours;
}

int64_t UpdateSettings::largestDownload() const {
    auto stored = defaults_->getInt(AppUpdates::largestDownloadKey);
    // Zero and negative numbers fall back too, so callers can count on a limit above zero.
    return stored && *stored > 0 ? *stored : AppUpdates::defaultLargestDownload;
}

void UpdateSettings::setEveryHours(int64_t hours) { defaults_->set(AppUpdates::everyHoursKey, hours); }

// Dates are kept as the platform keeps them: seconds since 2001, under a small tagged object, so that a
// plain number someone else stored doesn't read as a date.
std::optional<platform::Date> UpdateSettings::lastCheck() const {
    auto stored = defaults_->get(AppUpdates::lastCheckKey);
    if (!stored || !stored->is_object()) return std::nullopt;
    auto it = stored->find("date");
    if (it == stored->end() || !it->is_number()) return std::nullopt;
    return platform::Date{it->get<double>()};
}

void UpdateSettings::setLastCheck(std::optional<platform::Date> date) {
    if (!date)
        defaults_->remove(AppUpdates::lastCheckKey);
    else
        defaults_->set(AppUpdates::lastCheckKey, nlohmann::json{{"date", date->sinceReference}});
}

namespace InstalledVersion {

std::optional<std::string> of(const platform::BundleFacts& bundle) { return bundle.info.text("CFBundleShortVersionString"); }

std::optional<std::string> address(const platform::BundleFacts& bundle) {
    auto text = bundle.info.text(AppUpdates::bundleKey);
    if (!text) return std::nullopt;
    std::string t(platform::trimWhitespace(*text));
    if (t.empty()) return std::nullopt;
    return t;
}

}  // namespace InstalledVersion

namespace UpdateNotice {

bool shows(const std::optional<UpdateOffer>& offer, const std::optional<std::string>& dismissed, bool busy) {
    if (!offer) return false;
    if (!dismissed) return true;
    // For the dismissed version the answer is busy itself; an offer of any other version shows
    // even though an earlier one was dismissed.
    if (offer->version == *dismissed) return busy;
    return true;
}

std::string details(std::string_view address, const std::optional<std::string>& installed,
                    std::optional<platform::Date> lastCheck) {
    std::string shown(platform::trimWhitespace(address));
    std::string when = "never";
    if (lastCheck) {
        static platform::Mutex lock;
        platform::MutexLock guard(lock);
        // Built on first use and kept for the life of the process, so a later change of locale
        // doesn't reach it. ICU's formats aren't made for use by several threads at once, hence
        // the lock around both the building and the formatting.
        static std::unique_ptr<icu::DateFormat> format GUARDED_BY(lock)(
            icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort));
        if (format) {
            icu::UnicodeString text;
            // ICU counts milliseconds since 1970, hence the factor of 1000.
            format->format(lastCheck->unixSeconds() * 1000.0, text);
            // toUTF8String appends, so "never" has to go first.
            when.clear();
            text.toUTF8String(when);
        }
    }
    return "Address read: " + (shown.empty() ? std::string("none set") : shown) + "\nVersion installed: " +
           installed.value_or("unknown") + "\nLast look: " + when;
}

}  // namespace UpdateNotice

}  // namespace velto::kit
