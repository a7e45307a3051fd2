#pragma once
// One Agent Client Protocol session update as the hub relays it: a flat record filled by a lenient
// reader that fails only for a missing update name.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/Date.h"
#include "Platform/foundation/Json.h"
#include "Platform/foundation/JsonWrite.h"
#include "VeltoKit/foundation/HubTimeText.h"
#include "VeltoKit/approvals/ApprovalMeans.h"
#include "VeltoKit/approvals/ApprovalScope.h"
#include "VeltoKit/foundation/AcpUpdateParts.h"
#include "VeltoKit/worklog/AskChoice.h"

namespace velto::kit {

class AcpUpdate {
public:
    // Fails only for a value that isn't an object or one without a text "sessionUpdate".
    static AcpUpdate read(const platform::json::Obj& o);
    // The encoded form the chat cache keeps; reading it back gives an equal update except for `url`,
    // `pattern`, `parentToolUseId` and `automaticApprovalCategory`, and times to the millisecond.
    platform::json::Ordered toJson() const;

    bool operator==(const AcpUpdate&) const = default;

    const std::string& sessionUpdate() const { return sessionUpdate_; }
    const std::optional<std::string>& messageId() const { return messageId_; }
    bool fresh() const { return fresh_; }
    const std::optional<std::string>& text() const { return text_; }
    const std::optional<std::string>& toolCallId() const { return toolCallId_; }
    const std::optional<std::string>& name() const { return name_; }
    const std::optional<std::string>& title() const { return title_; }
    const std::optional<std::string>& kind() const { return kind_; }
    const std::optional<std::string>& status() const { return status_; }
    const std::vector<std::string>& paths() const { return paths_; }
    const std::optional<std::string>& command() const { return command_; }
    const std::optional<std::string>& query() const { return query_; }
    const std::optional<std::string>& url() const { return url_; }
    const std::optional<std::string>& pattern() const { return pattern_; }
    const std::optional<std::string>& parentToolUseId() const { return parentToolUseId_; }
    const std::optional<std::string>& skill() const { return skill_; }
    const std::vector<AcpToolContent>& toolContent() const { return toolContent_; }
    const std::optional<std::string>& output() const { return output_; }
    const std::optional<int64_t>& exitCode() const { return exitCode_; }
    const std::optional<AcpToolCard>& card() const { return card_; }
    const std::optional<platform::Date>& at() const { return at_; }
    const std::optional<std::string>& background() const { return background_; }
    const std::optional<std::string>& rawDescription() const { return rawDescription_; }
    const std::optional<AcpBoardLine>& boardLine() const { return boardLine_; }
    const std::vector<AcpPlanEntry>& entries() const { return entries_; }
    const std::optional<int64_t>& used() const { return used_; }
    const std::optional<int64_t>& size() const { return size_; }
    const std::optional<std::string>& severity() const { return severity_; }
    const std::optional<std::string>& details() const { return details_; }
    const std::optional<std::string>& requestId() const { return requestId_; }
    const std::vector<AskChoice>& choices() const { return choices_; }
    const std::optional<std::string>& optionId() const { return optionId_; }
    const std::optional<std::string>& plain() const { return plain_; }
    const std::optional<std::string>& technical() const { return technical_; }
    const std::optional<std::string>& answer() const { return answer_; }
    const std::optional<bool>& approved() const { return approved_; }
    bool outward() const { return outward_; }
    const std::optional<std::string>& approvalId() const { return approvalId_; }
    const std::optional<std::string>& reason() const { return reason_; }
    bool autoAllowed() const { return autoAllowed_; }
    const std::optional<std::string>& automaticApprovalCategory() const { return automaticApprovalCategory_; }
    bool allowForChat() const { return allowForChat_; }
    const std::optional<std::vector<ApprovalScope>>& scopes() const { return scopes_; }
    const std::optional<ApprovalMeans>& means() const { return means_; }
    const std::optional<std::map<std::string, std::string>>& lasts() const { return lasts_; }
    const std::optional<platform::Date>& inlineUntil() const { return inlineUntil_; }

private:
    AcpUpdate() = default;

    std::string sessionUpdate_;
    std::optional<std::string> messageId_;
    bool fresh_ = false;
    std::optional<std::string> text_;
    std::optional<std::string> toolCallId_;
    std::optional<std::string> name_;
    std::optional<std::string> title_;
    std::optional<std::string> kind_;
    std::optional<std::string> status_;
    std::vector<std::string> paths_;
    std::optional<std::string> command_;
    std::optional<std::string> query_;
    std::optional<std::string> url_;
    std::optional<std::string> pattern_;
    std::optional<std::string> parentToolUseId_;
    std::optional<std::string> skill_;
    std::vector<AcpToolContent> toolContent_;
    std::optional<std::string> output_;
    std::optional<int64_t> exitCode_;
    std::optional<AcpToolCard> card_;
    std::optional<platform::Date> at_;
    std::optional<std::string> background_;
    std::optional<std::string> rawDescription_;
    std::optional<AcpBoardLine> boardLine_;
    std::vector<AcpPlanEntry> entries_;
    std::optional<int64_t> used_;
    std::optional<int64_t> size_;
    std::optional<std::string> severity_;
    std::optional<std::string> details_;
    std::optional<std::string> requestId_;
    std::vector<AskChoice> choices_;
    std::optional<std::string> optionId_;
    std::optional<std::string> plain_;
    std::optional<std::string> technical_;
    std::optional<std::string> answer_;
    std::optional<bool> approved_;
    bool outward_ = false;
    std::optional<std::string> approvalId_;
    std::optional<std::string> reason_;
    bool autoAllowed_ = false;
    std::optional<std::string> automaticApprovalCategory_;
    bool allowForChat_ = false;
    std::optional<std::vector<ApprovalScope>> scopes_;
    std::optional<ApprovalMeans> means_;
    std::optional<std::map<std::string, std::string>> lasts_;
    std::optional<platform::Date> inlineUntil_;
};

}  // namespace velto::kit
