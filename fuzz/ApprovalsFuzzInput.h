#pragma once
// How a fuzz input drives the approval replies, shared by the records target and the test that replays
// what it found: the bytes are read as the policy, a rule added, a reading, a send preview, a list of
// secret requests, a feed row and an automatic approval. Promises: the rule words of every category read
// end with a full stop; answer choices always offer once first; a request written out reads back equal;
// folded lines hold every entry in order.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/approvals/ApprovalAnswers.h"
#include "VeltoKit/approvals/ApprovalLine.h"
#include "VeltoKit/approvals/ApprovalPolicy.h"
#include "VeltoKit/approvals/SecretRequest.h"
#include "fuzz/JsonDocument.h"

namespace velto::fuzz {

// The first broken promise, or empty.
inline std::string runApprovalsInput(const std::uint8_t* data, std::size_t size) {
    namespace json = platform::json;
    using namespace kit;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // Every reply here reads JSON only.
    if (!parsesAsJson(bytes)) return {};

    if (auto policy = json::decode<ApprovalPolicy>(bytes)) {
        for (const auto& c : policy->categories) {
            for (bool asks : {true, false}) {
                auto s = c.ruleSentence(asks, std::nullopt, std::nullopt);
                if (s.empty() || (s.back() != '.')) return "a rule sentence without its full stop";
            }
            (void)c.settingValue(true, policy->hubMode());
        }
        (void)PublicRepos::line(bytes);
    }
    (void)json::decode<ApprovalRuleAdded>(bytes);
    (void)json::decode<ApprovalSendPreview>(bytes);
    if (auto reading = json::decode<ApprovalReading>(bytes); reading && reading->scopes && reading->scopes->empty())
        return "a reading with no scopes";
    if (auto request = json::decode<SecretRequest>(bytes)) {
        auto back = json::decode<SecretRequest>(json::text(request->toJson()));
        if (!back || !(*back == *request)) return "a request written out didn't read back equal";
    }
    if (auto row = json::decode<FeedEntry>(bytes)) {
        if (auto choices = ApprovalChoices::from(*row); choices && choices->scopes.front() != ApprovalScope::once)
            return "choices that don't offer once first";
    }
    if (auto entry = json::decode<status::AutoAllowEntry>(bytes)) {
        std::vector<status::AutoAllowEntry> entries{*entry, *entry, *entry};
        std::size_t held = 0;
        for (const auto& line : ApprovalLine::folding(entries)) {
            held += line.entries.size();
            (void)line.title();
            (void)line.apps();
        }
        if (held != entries.size()) return "folded lines lost an entry";
    }
    return {};
}

}  // namespace velto::fuzz
