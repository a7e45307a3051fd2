/*
 * Exercises the model that stands between a changing Message and what is shown of it. A test hands
 * message versions to take, which keeps or skips them and notifies observers, and then reads
 * parts, which turns the updates and text into a work log and reply blocks. While a reply streams,
 * the usual round is letWordsGo, append to the state, take, parts; the first step frees the shared
 * text so that the append needs no copy. The recurring check is that parts grown step by step
 * equal those of a new model over a new cache. The answer's source number shows whether blocks
 * were continued or read again.
 */
#include <gtest/gtest.h>

#include "VeltoKit/chat/MessageModel.h"
#include "VeltoKit/chat/WorkLogCache.h"
#include "VeltoKit/feeds/PictureMarks.h"
#include "tests/VeltoKit/chat/ChatTesting.h"
#include "tests/VeltoKit/chat/ChatModelsTesting.h"

namespace velto::kit {
namespace {

using test::chunk;
using test::message;
using test::thought;
using test::acp;
using test::edit;
using test::readTool;

// Records the notified fields in order, repeats included. The observer captures this, so a Told
// must stay in place for as long as its model may notify.
struct Told {
    std::vector<MessageModelField> fields;
    void on(MessageModel& m) {
        m.observe([this](MessageModelField f) { fields.push_back(f); });
    }
};

std::string blocksText(const ReplyBlocks& b) { return plainReply(b); }

// The blocks' own text, marks and all.
std::string rawText(const ReplyBlocks& b) {
    // The bar after each text block makes the borders between blocks visible in one string. Blocks
    // of other kinds add nothing, so a list in a reply leaves no trace here.
    std::string out;
    for (const auto& block : b.blocks()) {
        if (const auto* t = block.as<ReplyBlock::Text>()) out += t->text.str() + "|";
    }
    return out;
}

TEST(MessageModel, TakingTellsOnlyWhatShowsDifferently) {
    auto cache = std::make_shared<WorkLogCache>(400);
    Message m = message("m1", "c1", "hello");
    m.updatedAt = platform::Date{1};
    MessageModel model(m, cache);
    Told told;
    told.on(model);

    model.take(m);
    EXPECT_TRUE(told.fields.empty());

    Message sameLength = m;
    // Both words have five bytes and updatedAt is unchanged, so the model keeps "hello". An edit
    // of equal length gets through only with some other difference, such as the new time used
    // below.
    sameLength.text = "jello";
    model.take(sameLength);  // looks the same: not taken
    EXPECT_TRUE(told.fields.empty());
    EXPECT_EQ(model.message().text, "hello");

    Message later = m;
    later.updatedAt = platform::Date{2};
    model.take(later);
    EXPECT_EQ(told.fields, std::vector<MessageModelField>{MessageModelField::message});

    // After letting its words go the model takes the next version without comparing.
    model.letWordsGo();
    EXPECT_TRUE(model.message().text.empty());
    model.take(later);
    // The second notification comes although this version equals the one taken before: with its
    // words gone, the model has nothing to compare against and must take them back.
    EXPECT_EQ(told.fields.size(), 2u);
    EXPECT_EQ(model.message().text, "hello");
}

// The model's copy shares the state's text and updates; once it lets them go, the state's delta
// appends in place, and the next take shares again.
TEST(MessageModel, LettingWordsGoLeavesTheStateTheOnlyHolder) {
    auto cache = std::make_shared<WorkLogCache>(400);
    Message state = message("m1", "c1", "a reply long enough to need its own buffer");
    state.status = MessageStatus::running();
    state.updates = {chunk("a reply")};
    // Spare capacity keeps the appends below from reallocating. A changed data pointer can then
    // only mean that the buffer was shared and had to be copied.
    state.text.reserve(1024);
    state.updates.reserve(16);
    MessageModel model(state, cache);
    EXPECT_TRUE(model.message().text.sharesWith(state.text));
    EXPECT_TRUE(model.message().updates.sharesWith(state.updates));

    // Both addresses are noted while the model still shares the buffers, so the checks after the
    // append prove that the state went on writing into the same memory.
    const char* text = state.text.data();
    const AcpUpdate* updates = state.updates.data();
    model.letWordsGo();
    state.text += " and more";
    state.updates.push_back(chunk(" and more"));
    EXPECT_EQ(state.text.data(), text);
    EXPECT_EQ(state.updates.data(), updates);

    model.take(state);
    EXPECT_EQ(model.message(), state);
    EXPECT_TRUE(model.message().text.sharesWith(state.text));

    // Without letting go, the state's next delta copies and the model keeps what it read.
    state.text += " still";
    // The model took the state again and did not let go, so this append writes to a new buffer.
    // That copy is what keeps the model's text ending in "and more".
    EXPECT_NE(state.text.data(), text);
    EXPECT_TRUE(model.message().text.ends_with("and more"));
}

TEST(MessageModel, ViewChoicesNotifyOnlyOnChange) {
    auto cache = std::make_shared<WorkLogCache>(400);
    MessageModel model(message("m1", "c1"), cache);
    Told told;
    told.on(model);
    EXPECT_FALSE(model.expanded());
    // The choice has three states: none, false and true. Going from none to false leaves
    // expanded() as it was but still counts as a change, because opened() now holds a value.
    model.setExpanded(false);  // from none: stored and told
    EXPECT_EQ(model.opened(), std::optional<bool>(false));
    model.setExpanded(false);
    model.setOpenTools({"a"});
    model.setOpenTools({"a"});
    model.setAnswersSent({});
    model.setAnswerProblems({{"q", "failed"}});
    // Six calls give three notifications. The second setExpanded and setOpenTools repeat the
    // stored value, and the empty setAnswersSent equals what a new model holds.
    EXPECT_EQ(told.fields, (std::vector<MessageModelField>{MessageModelField::opened, MessageModelField::openTools,
                                                          MessageModelField::answerProblems}));
}

// A running reply: the reader is fed only the new bytes while the note and generation stay.
TEST(MessageModel, StreamingReplyFeedsOneReader) {
    auto cache = std::make_shared<WorkLogCache>(400);
    // The message text stays empty throughout, so the words of the running answer can only come
    // from the chunks in updates.
    Message m = message("m1", "c1", "", MessageStatus::running());
    m.updates = {chunk("0123456789")};
    MessageModel model(m, cache);
    const ReplyParts& p1 = model.parts();
    EXPECT_TRUE(p1.answering);
    // The source stands for the reader behind the blocks. An equal number after a later take means
    // that reader was fed further; a different one means the reply was read from the start.
    const int64_t source = p1.answer.source;
    EXPECT_EQ(blocksText(p1.answer), "0123456789");

    m.updates.push_back(chunk("abcdefghij\n\nxyz"));
    model.take(m);
    EXPECT_EQ(model.parts().answer.source, source);
    m.updates.push_back(chunk("\n\nlast line-"));
    model.take(m);
    const ReplyParts& p3 = model.parts();
    EXPECT_EQ(p3.answer.source, source);
    EXPECT_EQ(blocksText(p3.answer), "0123456789abcdefghij\n\nxyz\n\nlast line-");
    // Of the three paragraphs, the first two are closed by the blank line after them and will not
    // change. "last line-" may still grow, so it is not frozen.
    EXPECT_EQ(p3.answer.frozen.size(), 2u);

    // A rebuilt log (a replaced update) starts a new reader.
    m.updates.edit().back() = chunk("\n\nother");
    model.take(m);
    EXPECT_NE(model.parts().answer.source, source);
    EXPECT_EQ(blocksText(model.parts().answer), "0123456789abcdefghij\n\nxyz\n\nother");
}

// While a reply streams, the parts kept from the last read take only the new text; after every update
// they must equal what a fresh model over a fresh cache reads from the whole message.
TEST(MessageModel, GrowingPartsEqualPartsReadAfresh) {
    const auto fresh = [] { return acp(R"({"sessionUpdate":"agent_message_chunk","fresh":true,"content":{"type":"text","text":"new note"}})"); };
    // Each case puts something different in the way of simple appending: a table row split between
    // chunks, a step that changes above a growing note, usage and board lines between two pieces
    // of one note, a plan after which the reply goes on, or chunks that bring no text.
    const struct {
        const char* what;
        std::vector<AcpUpdate> updates;
    } cases[] = {
        {"chunks only", {chunk("Hello "), chunk("world\n\n| a | b |\n"), chunk("| 1 | 2 |"), chunk("\n- x\n")}},
        {"a step before the reply", {readTool("t1"), thought("hmm"), chunk("Looking"), chunk(" at it"), chunk(".\n")}},
        {"a step refreshed under the reply",
         {edit("t1", "a.txt"), chunk("Editing"), edit("t1", "a.txt", "completed"), chunk(" done"), chunk(".")}},
        {"usage and board lines under the reply",
         {chunk("One"), acp(R"({"sessionUpdate":"usage_update","used":10,"size":100})"), chunk(" two"),
          acp(R"({"sessionUpdate":"_board","verb":"added","what":"task","itemId":"t1","title":"Fix","words":"Added Fix"})"), chunk(" three")}},
        {"a fresh note and a plan", {chunk("first"), fresh(), chunk(" grows"),
                                     acp(R"({"sessionUpdate":"plan","entries":[{"content":"one","status":"pending"}]})"),
                                     chunk("after the plan"), chunk(" more")}},
        {"empty chunks", {chunk(""), chunk("a"), chunk(""), chunk("b")}},
    };
    for (const auto& c : cases) {
        auto cache = std::make_shared<WorkLogCache>(400);
        Message m = message("m1", "c1", "", MessageStatus::running());
        MessageModel model(m, cache);
        for (std::size_t i = 0; i < c.updates.size(); ++i) {
            // Letting go before the append leaves the state as sole holder, and it also makes the
            // following take accept the message without comparing.
            model.letWordsGo();
            m.updates.push_back(c.updates[i]);
            if (const auto& t = c.updates[i].text()) m.text += *t;
            model.take(m);
            const ReplyParts& grown = model.parts();
            // The comparison model gets its own cache, so it cannot pick up a log that the growing
            // model left behind and agree with it by sharing the same mistake.
            auto otherCache = std::make_shared<WorkLogCache>(400);
            MessageModel other(m, otherCache);
            const ReplyParts& read = other.parts();
            const std::string at = std::string(c.what) + " after update " + std::to_string(i);
            EXPECT_EQ(grown.log, read.log) << at;
            EXPECT_EQ(grown.listed, read.listed) << at;
            EXPECT_EQ(grown.shown, read.shown) << at;
            EXPECT_EQ(grown.answering, read.answering) << at;
            EXPECT_EQ(grown.hasDetails, read.hasDetails) << at;
            // The blocks are compared without their source, which tells who read them and not what
            // they say.
            EXPECT_EQ(grown.answer.blocks(), read.answer.blocks()) << at;
        }
    }
}

TEST(MessageModel, DeltasAroundACharacterStayOneSource) {
    auto cache = std::make_shared<WorkLogCache>(400);
    Message m = message("m1", "c1", "", MessageStatus::running());
    m.updates = {chunk("caf")};
    MessageModel model(m, cache);
    const int64_t source = model.parts().answer.source;
    // The two UTF-8 bytes of this character arrive as a chunk of their own, so chunk borders fall
    // right before and right after it. Neither may start a new reader or split the word.
    m.updates.push_back(chunk("é"));
    model.take(m);
    m.updates.push_back(chunk("s ouverts"));
    model.take(m);
    const ReplyParts& p = model.parts();
    EXPECT_EQ(p.answer.source, source);
    EXPECT_EQ(blocksText(p.answer), "cafés ouverts");
}

TEST(MessageModel, PartsOfAFinishedAndAnOpenMessage) {
    auto cache = std::make_shared<WorkLogCache>(400);
    // Open, last item a tool call: nothing answering; thinking hidden.
    Message m = message("m1", "c1", "", MessageStatus::running());
    m.updates = {thought("hm"), test::readTool("A"), thought("again")};
    MessageModel model(m, cache);
    const ReplyParts& open = model.parts();
    EXPECT_FALSE(open.answering);
    EXPECT_TRUE(open.answer.isEmpty());
    // The list holds all three items, but shown leaves out the first thought, "hm", because a
    // later item follows it.
    EXPECT_EQ(open.listed.size(), 3u);
    ASSERT_EQ(open.shown.size(), 2u);  // the tool run and the last thinking
    EXPECT_TRUE(open.shown[1].as<WorkItem::Thinking>());

    // Finished: the note that repeats the reply is not listed, and nothing else means no details.
    Message done = message("m2", "c1", "The answer.");
    // The single chunk equals the final text, so listing it would show the reply twice. With it
    // dropped the list is empty, and hasDetails is false.
    done.updates = {chunk("The answer.")};
    MessageModel finished(done, cache);
    const ReplyParts& p = finished.parts();
    EXPECT_TRUE(p.listed.empty());
    EXPECT_FALSE(p.hasDetails);
    EXPECT_EQ(blocksText(p.answer), "The answer.");
}

// A reply that ends as it streamed keeps its reader's blocks, all frozen; one whose final text is not what
// streamed is read again.
TEST(MessageModel, AReplyFinishedReadsAsItsFinalText) {
    const std::string streamed = "Hi\n\n| a | b |\n|---|---|\n| 1 | 2 |\n- x\n- y\n> quo";
    // One digit differs and the length is the same, so comparing lengths is not enough to decide
    // that the streamed blocks still fit the final text.
    const std::string edited = "Hi\n\n| a | b |\n|---|---|\n| 1 | 3 |\n- x\n- y\n> quo";
    for (const std::string& final : {streamed, streamed + "te", edited}) {
        auto cache = std::make_shared<WorkLogCache>(400);
        Message m = message("m1", "c1", "", MessageStatus::running());
        MessageModel model(m, cache);
        // The 47 bytes are cut into ten pieces, the last being "uo", with no regard for lines, so
        // table rows and list marks are split. Parts are read after each piece to make the reader
        // work step by step.
        for (std::size_t at = 0; at < streamed.size(); at += 5) {
            model.letWordsGo();
            const std::string piece = streamed.substr(at, 5);
            m.text += piece;
            m.updates.push_back(chunk(piece));
            model.take(m);
            (void)model.parts();
        }
        const int64_t live = model.parts().answer.source;
        m.text = final;
        m.status = MessageStatus::done();
        // In the edited case neither length nor updatedAt changes, so it is the new status that
        // makes the model take this version.
        model.take(m);
        const ReplyBlocks answer = model.parts().answer;
        EXPECT_EQ(answer.blocks(), replyBlocks(final)) << final;
        EXPECT_EQ(answer.finished(), answer.count()) << final;
        // Only the unchanged text keeps the live reader. Even the version that merely adds "te" to
        // the open quote is read anew.
        EXPECT_EQ(answer.source == live, final == streamed) << final;
    }
}

TEST(MessageModel, AFinishedTextEditedToTheSameLengthIsReadAgain) {
    auto cache = std::make_shared<WorkLogCache>(400);
    Message m = message("m1", "c1", "secret code 1234");
    m.updatedAt = platform::Date{1};
    MessageModel model(m, cache);
    EXPECT_EQ(blocksText(model.parts().answer), "secret code 1234");
    const int64_t source = model.parts().answer.source;

    // The same text again with a new time keeps what was read.
    Message touched = m;
    touched.updatedAt = platform::Date{2};
    model.take(touched);
    // The new time makes the model take the message, yet the blocks stay, since the words to be
    // read are the same.
    EXPECT_EQ(model.parts().answer.source, source);

    Message redacted = touched;
    // The four stars replace four digits, so the length stays 16. The old words must not survive
    // in the blocks, which means that the text itself has to be compared once the new time lets
    // the message in.
    redacted.text = "secret code ****";
    redacted.updatedAt = platform::Date{3};
    model.take(redacted);
    EXPECT_EQ(blocksText(model.parts().answer), "secret code ****");
}

TEST(MessageModel, AttachmentsDropLocalPictureMarksUnderAnotherSource) {
    auto cache = std::make_shared<WorkLogCache>(400);
    Message m = message("m1", "c1", "Here:\n\n![shot](shot.png)\n\n![web](https://x.test/a.png)");
    MessageModel plain(m, cache);
    EXPECT_EQ(rawText(plain.parts().answer), "Here:|![shot](shot.png)|![web](https://x.test/a.png)|");

    m.id = "m2";
    // One empty attachment is enough to switch the cleaning on. The paragraph holding only the
    // local picture then vanishes whole, while the picture with a web address stays.
    m.attachments.resize(1);
    MessageModel withFiles(m, cache);
    const ReplyParts& p = withFiles.parts();
    EXPECT_EQ(rawText(p.answer), "Here:|![web](https://x.test/a.png)|");
    // Cleaned and uncleaned blocks of the same text differ, so they must not carry the same
    // source, or one could be taken for the other.
    EXPECT_NE(p.answer.source, plain.parts().answer.source);

    const ReplyBlocks note = withFiles.blocks(7, "see ![a](a.png)");
    EXPECT_EQ(blocksText(note), "see");
    // Asking again with the same number and text gives the same source, so a note that has not
    // changed does not look new.
    EXPECT_EQ(withFiles.blocks(7, "see ![a](a.png)").source, note.source);
}

TEST(MessageModel, AStreamingReplyWithFilesCleansEachFrozenBlockOnce) {
    auto cache = std::make_shared<WorkLogCache>(400);
    Message m = message("m1", "c1", "", MessageStatus::running());
    m.attachments.resize(1);
    MessageModel model(m, cache);
    // The second cut falls inside the mark for b.png, which can be recognised only when ".png)"
    // arrives. The other pieces place marks alone in a paragraph, in list items and at a web
    // address.
    const std::vector<std::string> pieces = {"Look:\n\n![a](a.png)\n", "\nmore ![b](b", ".png) words\n\n- item ![c](c.png)\n",
                                             "- ![d](d.png)\n\n", "![web](https://x.test/w.png) end"};
    std::string text;
    std::optional<int64_t> source;
    for (const std::string& piece : pieces) {
        text += piece;
        model.letWordsGo();
        m.text = text;
        m.updates.push_back(test::chunk(piece));
        model.take(m);
        const ReplyBlocks answer = model.parts().answer;
        // The expected blocks come from reading the whole text so far and cleaning it in one go.
        // The model cleans while the reply grows and must match at each cut, including the one
        // with half a mark.
        EXPECT_EQ(answer.blocks(), removingPictureMarks(ReplyBlocks(std::vector<ReplyBlock>(replyBlocks(text)), 0, 0)).blocks())
            << text;
        if (source) EXPECT_EQ(answer.source, *source) << "one source while the reply grows";
        source = answer.source;
    }
    // Two spaces remain in "more  words" because only the mark between them is removed. The list
    // item is missing here since rawText passes over blocks that aren't text.
    EXPECT_EQ(rawText(model.parts().answer), "Look:|more  words|![web](https://x.test/w.png) end|");
}

}  // namespace
}  // namespace velto::kit

namespace velto::kit {
namespace {

// A running message read after every update takes only what changed since its last read; whatever the
// updates, its parts must be those a model reading the message afresh builds.
TEST(MessageModel, PartsReadUpdateByUpdateAreThePartsReadAfresh) {
    // The order is chosen so that updates reach back: tool a gets output after b has started, b
    // finishes long after the reply began, the plan changes its entry, and a permission is
    // answered after a later thought. Appending alone would miss such changes to earlier items.
    const std::vector<std::string> updates = {
        R"({"sessionUpdate":"agent_thought_chunk","content":{"text":"Let me "}})",
        R"({"sessionUpdate":"agent_thought_chunk","content":{"text":"look."}})",
        R"({"sessionUpdate":"tool_call","toolCallId":"a","title":"Read","kind":"read","status":"in_progress"})",
        R"({"sessionUpdate":"tool_call_update","toolCallId":"a","output":"line one\n"})",
        R"({"sessionUpdate":"tool_call","toolCallId":"b","title":"Run","kind":"execute","status":"in_progress","rawInput":{"command":"ls","path":"/p/f.txt"}})",
        R"({"sessionUpdate":"tool_call_update","toolCallId":"a","output":"line two\n","status":"completed"})",
        R"({"sessionUpdate":"tool_call_update","toolCallId":"b","content":[{"type":"diff","path":"/p/f.txt","newText":"n"}]})",
        R"({"sessionUpdate":"plan","entries":[{"content":"one","status":"pending"}]})",
        R"({"sessionUpdate":"agent_message_chunk","content":{"text":"Half a "}})",
        R"({"sessionUpdate":"agent_message_chunk","content":{"text":"reply."}})",
        R"({"sessionUpdate":"_permission_request","requestId":"r","plain":"Allow?","options":[{"optionId":"y","name":"Yes","kind":"allow_once"}]})",
        R"({"sessionUpdate":"agent_thought_chunk","content":{"text":"Waiting."}})",
        R"({"sessionUpdate":"_permission_answered","requestId":"r","optionId":"y"})",
        R"({"sessionUpdate":"plan","entries":[{"content":"one","status":"completed"}]})",
        R"({"sessionUpdate":"tool_call_update","toolCallId":"b","status":"completed","output":"done"})",
        R"({"sessionUpdate":"notice","title":"Heads up","severity":"warning"})",
        R"({"sessionUpdate":"usage_update","used":10,"size":100})",
        R"({"sessionUpdate":"_board","verb":"added","what":"step","itemId":"i","title":"T","words":"w"})",
        R"({"sessionUpdate":"agent_message_chunk","content":{"text":"The "}})",
        R"({"sessionUpdate":"agent_message_chunk","content":{"text":"answer."}})",
        R"({"sessionUpdate":"agent_message_chunk","fresh":true,"content":{"text":"Another note"}})",
        R"({"sessionUpdate":"tool_call","toolCallId":"c","title":"Search","kind":"search","status":"in_progress"})",
        R"({"sessionUpdate":"agent_thought_chunk","content":{"text":"Last thought"}})",
    };
    auto cache = std::make_shared<WorkLogCache>(400);
    Message state = message("m1", "c1");
    state.status = MessageStatus::running();
    MessageModel model(state, cache);
    for (std::size_t k = 0; k < updates.size(); ++k) {
        model.letWordsGo();
        state.updates.push_back(acp(updates[k]));
        // One letter stands in for the words of each message chunk. Both models read the same
        // state, so the text needs to grow with the reply but not to match it.
        if (updates[k].find("agent_message_chunk") != std::string::npos) state.text += "x";
        model.take(state);
        const ReplyParts& kept = model.parts();
        auto fresh = std::make_shared<WorkLogCache>(400);
        MessageModel afresh(state, fresh);
        const ReplyParts& read = afresh.parts();
        EXPECT_EQ(kept.log, read.log) << "after update " << k;
        EXPECT_EQ(kept.listed, read.listed) << "after update " << k;
        EXPECT_EQ(kept.shown, read.shown) << "after update " << k;
        EXPECT_EQ(kept.answering, read.answering) << "after update " << k;
        EXPECT_EQ(kept.answer.blocks(), read.answer.blocks()) << "after update " << k;
        EXPECT_EQ(kept.hasDetails, read.hasDetails) << "after update " << k;
    }
}

}  // namespace
}  // namespace velto::kit
