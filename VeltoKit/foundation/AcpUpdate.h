/*
 * Holds one session update as a plain value that read builds, toJson encodes and callers otherwise
 * see only through const accessors. Its fields live in two places: some directly in the object,
 * the rest in a Rare record that RareBox allocates on the first edit(). Accessors for the second
 * group go through rare(), so a caller can't tell whether that record exists. Copying and
 * comparing work on contents rather than pointers, which keeps the split invisible from outside. A
 * new field therefore needs a place in one of the two groups and an accessor that reads from the
 * same one.
 */
#pragma once
// One Agent Client Protocol session update as the hub relays it: a flat record filled by a lenient
// reader that fails only for a missing update name.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/DateValue.h"
#include "Platform/foundation/JsonFwd.h"
#include "VeltoKit/foundation/ApprovalMeans.h"
#include "VeltoKit/foundation/ApprovalScope.h"
#include "VeltoKit/foundation/AcpUpdateParts.h"
#include "VeltoKit/foundation/AskChoice.h"

namespace velto::kit {

class AcpUpdate {
public:
    // Fails only for a value that isn't an object or one without a text "sessionUpdate".
    static AcpUpdate read(const platform::json::Obj& o);
    // The encoded form the chat cache keeps; reading it back gives an equal update except for `url`,
    // `pattern`, `parentToolUseId` and `automaticApprovalCategory`, and times to the millisecond.
    platform::json::Ordered toJson() const;

    // Compares members in declaration order and stops at the first difference. A new member joins
    // the comparison by itself.
    bool operator==(const AcpUpdate&) const = default;

    const std::string& sessionUpdate() const { return sessionUpdate_; }
    const std::optional<std::string>& messageId() const { return messageId_; }
    bool fresh() const { return fresh_; }
    const std::optional<std::string>& text() const { return text_; }
    const std::optional<std::string>& toolCallId() const { return toolCallId_; }
    // This and the other accessors that go through rare() return references into the separate
    // record. Copy-assigning to the update replaces that record, so a reference taken earlier must
    // not be used afterwards.
    const std::optional<std::string>& name() const { return rare().name; }
    const std::optional<std::string>& title() const { return title_; }
    const std::optional<std::string>& kind() const { return kind_; }
    const std::optional<std::string>& status() const { return status_; }
    const std::vector<std::string>& paths() const { return paths_; }
    const std::optional<std::string>& command() const { return command_; }
    const std::optional<std::string>& query() const { return rare().query; }
    const std::optional<std::string>& url() const { return rare().url; }
    const std::optional<std::string>& pattern() const { return rare().pattern; }
    const std::optional<std::string>& parentToolUseId() const { return rare().parentToolUseId; }
    const std::optional<std::string>& skill() const { return rare().skill; }
    const std::vector<AcpToolContent>& toolContent() const { return toolContent_; }
    const std::optional<std::string>& output() const { return rare().output; }
    // Optional so that an exit code of 0 stays distinct from no exit code at all.
    const std::optional<int64_t>& exitCode() const { return exitCode_; }
    const std::optional<AcpToolCard>& card() const { return rare().card; }
    const std::optional<platform::Date>& at() const { return at_; }
    const std::optional<std::string>& background() const { return rare().background; }
    const std::optional<std::string>& rawDescription() const { return rawDescription_; }
    const std::optional<AcpBoardLine>& boardLine() const { return rare().boardLine; }
    const std::vector<AcpPlanEntry>& entries() const { return rare().entries; }
    const std::optional<int64_t>& used() const { return rare().used; }
    const std::optional<int64_t>& size() const { return rare().size; }
    const std::optional<std::string>& severity() const { return rare().severity; }
    const std::optional<std::string>& details() const { return rare().details; }
    const std::optional<std::string>& requestId() const { return rare().requestId; }
    const std::vector<AskChoice>& choices() const { return rare().choices; }
    const std::optional<std::string>& optionId() const { return rare().optionId; }
    const std::optional<std::string>& plain() const { return rare().plain; }
    const std::optional<std::string>& technical() const { return rare().technical; }
    const std::optional<std::string>& answer() const { return rare().answer; }
    // Has three states: no value, false and true. Test that a value is present before reading it
    // as a yes or no.
    const std::optional<bool>& approved() const { return rare().approved; }
    bool outward() const { return outward_; }
    const std::optional<std::string>& approvalId() const { return rare().approvalId; }
    const std::optional<std::string>& reason() const { return rare().reason; }
    bool autoAllowed() const { return autoAllowed_; }
    const std::optional<std::string>& automaticApprovalCategory() const { return rare().automaticApprovalCategory; }
    bool allowForChat() const { return allowForChat_; }
    const std::optional<std::vector<ApprovalScope>>& scopes() const { return rare().scopes; }
    const std::optional<ApprovalMeans>& means() const { return rare().means; }
    const std::optional<std::map<std::string, std::string>>& lasts() const { return rare().lasts; }
    const std::optional<platform::Date>& inlineUntil() const { return rare().inlineUntil; }

private:
    // The fields that only a few kinds of update carry, kept apart so that the common update (a tool
    // call or a text chunk) stays small; absent, they all read as empty.
    struct Rare {
        std::optional<std::string> name;
        std::optional<std::string> query;
        std::optional<std::string> url;
        std::optional<std::string> pattern;
        std::optional<std::string> parentToolUseId;
        std::optional<std::string> skill;
        std::optional<std::string> output;
        std::optional<AcpToolCard> card;
        std::optional<std::string> background;
        std::optional<AcpBoardLine> boardLine;
        // A plain vector, so a missing list and an empty one look the same here, unlike `scopes`
        // below.
        std::vector<AcpPlanEntry> entries;
        std::optional<int64_t> used;
        std::optional<int64_t> size;
        std::optional<std::string> severity;
        std::optional<std::string> details;
        std::optional<std::string> requestId;
        std::vector<AskChoice> choices;
        std::optional<std::string> optionId;
        std::optional<std::string> plain;
        std::optional<std::string> technical;
        std::optional<std::string> answer;
        std::optional<bool> approved;
        std::optional<std::string> approvalId;
        std::optional<std::string> reason;
        std::optional<std::string> automaticApprovalCategory;
        // No value and an empty list are different states, and they compare unequal.
        std::optional<std::vector<ApprovalScope>> scopes;
        std::optional<ApprovalMeans> means;
        std::optional<std::map<std::string, std::string>> lasts;
        std::optional<platform::Date> inlineUntil;

        // Covers each field of the record. RareBox relies on it whenever the two boxes don't hold
        // the same pointer.
        bool operator==(const Rare&) const = default;
    };
    // Owns a Rare on the heap once one of its fields is set; copies copy it.
    class RareBox {
    public:
        RareBox() = default;
        // A unique_ptr can't be copied, so the record is cloned. An empty box copies to an empty
        // box without allocating.
        RareBox(const RareBox& o) : p_(o.p_ ? std::make_unique<Rare>(*o.p_) : nullptr) {}
        // Moving hands over the pointer and leaves the source null, so a moved-from box reads as
        // empty. The record itself stays where it is on the heap.
        RareBox(RareBox&&) noexcept = default;
        RareBox& operator=(const RareBox& o) {
            // The new record is built before the old one is released, so a failed allocation
            // leaves this box unchanged. The self-test saves a needless clone and keeps references
            // into the record valid.
            if (this != &o) p_ = o.p_ ? std::make_unique<Rare>(*o.p_) : nullptr;
            return *this;
        }
        RareBox& operator=(RareBox&&) noexcept = default;
        // Both branches are lvalues, so the result is a reference and no Rare is copied. Reading
        // never allocates.
        const Rare& get() const { return p_ ? *p_ : none(); }
        // Call this only when there is a value to store, because the call alone allocates the
        // record. The returned reference lasts until the box is assigned to or destroyed.
        Rare& edit() {
            if (!p_) p_ = std::make_unique<Rare>();
            return *p_;
        }
        // Equal pointers settle the case of two empty boxes, or of a box compared with itself.
        // Otherwise contents decide: a box whose record has only empty fields equals a box with no
        // record, so an edit() that stored nothing doesn't make two updates differ.
        bool operator==(const RareBox& o) const { return p_ == o.p_ || get() == o.get(); }

    private:
        static const Rare& none();
        std::unique_ptr<Rare> p_;
    };

    // Private, so outside code gets an update from read or from another update, never a blank one
    // without a name.
    AcpUpdate() = default;
    const Rare& rare() const { return rare_.get(); }

    std::string sessionUpdate_;
    std::optional<std::string> messageId_;
    std::optional<std::string> text_;
    std::optional<std::string> toolCallId_;
    std::optional<std::string> title_;
    std::optional<std::string> kind_;
    std::optional<std::string> status_;
    std::vector<std::string> paths_;
    std::optional<std::string> command_;
    std::vector<AcpToolContent> toolContent_;
    std::optional<int64_t> exitCode_;
    std::optional<platform::Date> at_;
    std::optional<std::string> rawDescription_;
    // Plain flags that start as false, so an update that never set one is the same as one that set
    // it to false.
    bool fresh_ = false;
    bool outward_ = false;
    bool autoAllowed_ = false;
    bool allowForChat_ = false;
    // Declared last, so equality reaches the separate record only after the fields held directly
    // have matched.
    RareBox rare_;
};

}  // namespace velto::kit
