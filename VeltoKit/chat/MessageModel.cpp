/*
 * Turns one chat message and its work log from the cache into display-ready parts, and tells
 * observers when a field is written. A new version enters through take, which sets aside parts
 * that no longer fit; parts() then builds on demand, in full or, for an open message, by patching
 * the parts set aside. A streamed reply stays in one markdown reader that is fed only new bytes,
 * and the finished reply reuses that reader's blocks when the text is the same. Setters compare
 * first and send their notices through a hold, so a notice can run after the setter has returned.
 */
#include "VeltoKit/chat/MessageModel.h"

#include <algorithm>
#include <functional>

#include "VeltoKit/chat/ChatWindow.h"
#include "VeltoKit/chat/WorkLogCache.h"
#include "VeltoKit/feeds/PictureMarks.h"

namespace velto::kit {

namespace {

std::size_t textHash(std::string_view text) { return std::hash<std::string_view>{}(text); }

// In UTF-8 a byte of the form 10xxxxxx continues a character, and masking with 0xC0 leaves 0x80
// for just those. In "é" (C3 A9) position 0 starts a character, position 1 doesn't, and position
// 2, the end, counts as a start so that appending there is allowed.
bool startsCharacter(const std::string& text, int64_t at) {
    return at >= static_cast<int64_t>(text.size()) ||
           (static_cast<unsigned char>(text[static_cast<std::size_t>(at)]) & 0xC0) != 0x80;
}

enum class List { listed, shown };

// Whether a running message's list holds item i of n: with the reply being written (the log ends in a
// note) that note is listed nowhere; shown lists leave thinking out, but keep it as the last item.
bool holds(List list, bool noteLast, const WorkItem& item, std::size_t i, std::size_t n) {
    // For tools, thinking, tools, the listed kind holds items 0, 1 and 2 and the shown kind 0 and
    // 2. For thinking followed by a note, the note is in neither; the thinking is then no longer
    // last, so only the listed kind holds it.
    const bool last = i + 1 == n;
    if (noteLast && last) return false;
    return list == List::listed || !item.as<WorkItem::Thinking>() || last;
}

template <class Item>
auto* growingText(Item& w) {
    // The pointer leads into the item itself, so a caller can append in place; null means the item
    // is neither a note nor thinking.
    if (auto* n = w.template as<WorkItem::Note>()) return &n->text;
    auto* t = w.template as<WorkItem::Thinking>();
    return t ? &t->text : nullptr;
}

// The steps of a run that changed since a copy was made.
using Touched = std::map<std::size_t, std::vector<std::size_t>>;

// Brings a copy of an item up to it: a note or thinking only ever grows, so it takes the new text; a run
// of steps takes the steps named and the new ones.
void refresh(WorkItem& copy, const WorkItem& item, const std::vector<std::size_t>& steps) {
    // A different id or kind means the copy stands for another item and can't be patched. Past
    // this test both hold the same kind, which is why the unchecked dereference of
    // growingText(item) below is valid.
    if (copy.id() != item.id() || copy.value.index() != item.value.index()) {
        copy = item;
        return;
    }
    if (std::string* mine = growingText(copy)) {
        const std::string& grown = *growingText(item);
        // Going from "Hel" to "Hello" appends just "lo". A text that got shorter can't be reached
        // by appending, so it is copied whole.
        if (mine->size() <= grown.size()) mine->append(grown, mine->size());
        else *mine = grown;
        return;
    }
    if (auto* run = copy.as<WorkItem::Tools>()) {
        const auto& now = item.as<WorkItem::Tools>()->steps;
        // A named step may lie past the end of the copy because it was added since; it is passed
        // over here and the loop below brings it in.
        for (std::size_t s : steps)
            if (s < run->steps.size() && s < now.size()) run->steps[s] = now[s];
        while (run->steps.size() < now.size()) run->steps.push_back(now[run->steps.size()]);
        return;
    }
    copy = item;
}

// Brings a list of items (each entry's item index in `from`) up to the log, visiting only the items
// touched, the old last one and the new ones.
void follow(std::vector<WorkItem>& list, std::vector<std::size_t>& from, const std::vector<WorkItem>& items,
            const Touched& touched, List kind, bool noteLast) {
    const std::size_t n = items.size();
    // The list and its indices change at the same place, so entry k of one always belongs to entry
    // k of the other, and the indices stay ascending as lower_bound needs. Say shown holds items 0
    // and 1, with 1 being thinking, and a tools item 2 arrives: 1 is no longer last and is erased,
    // then 2 is inserted, giving 0 and 2.
    for (const auto& [i, steps] : touched) {
        if (i >= n) continue;
        const bool in = holds(kind, noteLast, items[i], i, n);
        const auto at = std::lower_bound(from.begin(), from.end(), i);
        // The place is kept as a number because inserting into or erasing from the index vector
        // invalidates the iterator before the item list is changed.
        const auto k = at - from.begin();
        const bool there = at != from.end() && *at == i;
        if (in && there) {
            refresh(list[static_cast<std::size_t>(k)], items[i], steps);
        } else if (in) {
            from.insert(at, i);
            list.insert(list.begin() + k, items[i]);
        } else if (there) {
            from.erase(at);
            list.erase(list.begin() + k);
        }
    }
}

}  // namespace

MessageModel::MessageModel(const Message& message, std::shared_ptr<WorkLogCache> logs)
    : id_(message.id), words_(message), logs_(std::move(logs)), size_(ChatWindow::size(message)), fold_(message) {}

void MessageModel::tell(MessageModelField field) {
    // Held notices of a model that went meanwhile have nobody left to tell.
    platform::NoticeHold::give([self = weak_.weak(), field] {
        if (auto* model = self.get()) model->tellNow(field);
    });
}

void MessageModel::tellNow(MessageModelField field) {
    fields_.changed(field);
}

const Message& MessageModel::message() const {
    fields_.read(MessageModelField::message);
    return words_;
}

const std::optional<bool>& MessageModel::opened() const {
    fields_.read(MessageModelField::opened);
    return opened_;
}

void MessageModel::setOpened(std::optional<bool> value) {
    // None and false differ here: going from unset to false is stored and told, though expanded()
    // answers false for both.
    if (opened_ == value) return;
    opened_ = value;
    tell(MessageModelField::opened);
}

const std::set<std::string>& MessageModel::openTools() const {
    fields_.read(MessageModelField::openTools);
    return openTools_;
}

void MessageModel::setOpenTools(std::set<std::string> value) {
    if (openTools_ == value) return;
    openTools_ = std::move(value);
    tell(MessageModelField::openTools);
}

const std::set<std::string>& MessageModel::answersSent() const {
    fields_.read(MessageModelField::answersSent);
    return answersSent_;
}

void MessageModel::setAnswersSent(std::set<std::string> value) {
    if (answersSent_ == value) return;
    answersSent_ = std::move(value);
    tell(MessageModelField::answersSent);
}

const std::map<std::string, std::string>& MessageModel::answerProblems() const {
    fields_.read(MessageModelField::answerProblems);
    return answerProblems_;
}

void MessageModel::setAnswerProblems(std::map<std::string, std::string> value) {
    if (answerProblems_ == value) return;
    answerProblems_ = std::move(value);
    tell(MessageModelField::answerProblems);
}

bool MessageModel::looksSame(const Message& a, const Message& b) {
    if (a.id != b.id) return false;
    if (a.updatedAt != b.updatedAt) return false;
    if (a.status != b.status) return false;
    if (a.text.size() != b.text.size()) return false;
    if (a.updates.size() != b.updates.size() || a.activity.size() != b.activity.size() ||
        a.attachments.size() != b.attachments.size())
        return false;
    // The sizes are equal by now, so one emptiness test makes back() valid on both sides. Earlier
    // updates aren't compared, only counted.
    if (!a.updates.empty() && !(a.updates.back() == b.updates.back())) return false;
    if (a.run != b.run) return false;
    if (a.detail != b.detail) return false;
    if (a.switched != b.switched) return false;
    if (a.sender != b.sender) return false;
    if (a.inCard != b.inCard) return false;
    return a.card == b.card;
}

void MessageModel::take(const Message& m) {
    // After letWordsGo the held text and updates are empty, so comparing against them would say
    // nothing about what was last taken.
    if (!wordsLetGo_) {
        if (looksSame(words_, m)) return;
        if (words_ == m) return;
    }
    wordsLetGo_ = false;
    dropStaleParts(m);
    words_ = m;
    tell(MessageModelField::message);
    size_ = ChatWindow::size(m);
    fold_ = RunCardFold::Facts(m);
}

void MessageModel::letWordsGo() {
    // Until the next take, message(), log() and parts() would work from the emptied words, so a
    // take has to follow before anyone reads. No notice is sent for this state.
    wordsLetGo_ = true;
    // Dropping the shares leaves the state's copy the only holder, so its next delta appends in place.
    words_.text.clear();
    words_.updates.clear();
}

void MessageModel::dropStaleParts(const Message& m) {
    if (!built_) return;
    const BuiltKey& k = built_->key;
    // Only what can be told from the message alone is tested. The log's generation and the text
    // hash are left to the full key comparison in parts().
    if (k.updates != static_cast<int64_t>(m.updates.size()) || k.activity != static_cast<int64_t>(m.activity.size()) ||
        k.status != m.status || k.textBytes != static_cast<int64_t>(m.text.size()) ||
        k.hasFiles != !m.attachments.empty()) {
        spent_ = std::move(built_);
        // Moving from an optional leaves it engaged with hollow contents, so without the reset
        // parts() could hand out emptied parts.
        built_.reset();
    }
}

const WorkLog& MessageModel::log() {
    // Called for the read it reports, so that whoever reads the log counts as a reader of the
    // message field; parts() and blocks() do the same.
    message();
    return logs_->log(words_).log;
}

const ReplyParts& MessageModel::parts() {
    message();
    const Message& m = words_;
    dropStaleParts(m);
    auto [log, generation] = logs_->log(m);
    // An open message leaves the hash at 0 because its answer comes from the log's last note, not
    // from its text. For a finished one, "cat" edited to "car" keeps 3 bytes, and the hash is what
    // tells the two apart.
    BuiltKey key{generation,
                 static_cast<int64_t>(m.updates.size()),
                 static_cast<int64_t>(m.activity.size()),
                 m.status,
                 static_cast<int64_t>(m.text.size()),
                 !m.attachments.empty(),
                 m.status.isOpen() ? 0 : textHash(m.text)};
    if (built_ && built_->key == key) return built_->parts;
    if (built_) spent_ = std::move(built_);
    Built next;
    next.key = std::move(key);
    build(m, log, generation, logs_->builder(m.chatId, m.id), next);
    // The build has either moved the old parts out or found them of no use, so they must not be
    // offered to a later build.
    spent_.reset();
    built_.emplace(std::move(next));
    return built_->parts;
}

bool MessageModel::grownParts(const WorkLog& log, int64_t generation, const WorkLogBuilder* builder, Built& out) {
    // Patching needs old parts of an open message from the same log generation, with their touch
    // count recorded. Every refusal comes before the first write, so build can fall back to a full
    // copy.
    if (!spent_ || !builder || !spent_->touches || spent_->key.generation != generation || !spent_->key.status.isOpen())
        return false;
    Built& was = *spent_;
    const auto& touched = builder->touched();
    const std::size_t had = was.parts.log.items.size();
    if (*was.touches > touched.size() || had > log.items.size()) return false;
    Touched changed;
    // With 5 touches recorded and 8 now, only places 5, 6 and 7 are visited. A touch without a
    // step still makes an entry, whose empty step list lets refresh add new steps.
    for (std::size_t t = *was.touches; t < touched.size(); ++t) {
        auto& steps = changed[touched[t].item];
        if (touched[t].step) steps.push_back(*touched[t].step);
    }
    // The old last item may be a note or thinking that grew without a touch, or may have left a list.
    if (had > 0) changed[had - 1];
    // Indexing the map is enough to create an empty entry, which marks the item as new.
    for (std::size_t i = had; i < log.items.size(); ++i) changed[i];

    WorkLog& copy = was.parts.log;
    // The map runs in ascending order, which the push_back depends on: with 3 items copied and 5
    // in the log, item 3 has to land before item 4.
    for (const auto& [i, steps] : changed) {
        if (i < copy.items.size()) refresh(copy.items[i], log.items[i], steps);
        else if (i == copy.items.size() && i < log.items.size()) copy.items.push_back(log.items[i]);
    }
    for (std::size_t k = copy.boardLines.size(); k < log.boardLines.size(); ++k) copy.boardLines.push_back(log.boardLines[k]);
    copy.usage = log.usage;
    // Changed files are copied only when the builder's counter moved; usage and new board lines
    // are brought over regardless.
    if (was.files != builder->filesChanged()) copy.changedFiles = log.changedFiles;

    const bool noteLast = !log.items.empty() && log.items.back().as<WorkItem::Note>();
    follow(was.parts.listed, was.listedFrom, log.items, changed, List::listed, noteLast);
    follow(was.parts.shown, was.shownFrom, log.items, changed, List::shown, noteLast);
    out.parts = std::move(was.parts);
    out.listedFrom = std::move(was.listedFrom);
    out.shownFrom = std::move(was.shownFrom);
    return true;
}

void MessageModel::build(const Message& m, const WorkLog& log, int64_t generation, const WorkLogBuilder* builder, Built& out) {
    ReplyParts& p = out.parts;
    const bool files = !m.attachments.empty();
    if (!m.status.isOpen()) {
        // The streaming reader has to outlive this call, since finalAnswer takes its blocks when
        // the texts match; only then is it dropped.
        p.answer = finalAnswer(m.text);
        noteReader_.reset();
        p.log = log;
        p.listed = log.withoutAnswer(m.text);
        p.shown = p.listed;
        if (files) p.answer = removingPictureMarks(p.answer);
        p.answering = false;
        // A finished message with nothing listed still has details when its log carries usage.
        p.hasDetails = !p.listed.empty() || log.usage.has_value();
        return;
    }
    const WorkItem::Note* note = log.items.empty() ? nullptr : log.items.back().as<WorkItem::Note>();
    if (!grownParts(log, generation, builder, out)) {
        p.log = log;
        const std::size_t n = log.items.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (holds(List::listed, note != nullptr, log.items[i], i, n)) {
                p.listed.push_back(log.items[i]);
                out.listedFrom.push_back(i);
            }
            if (holds(List::shown, note != nullptr, log.items[i], i, n)) {
                p.shown.push_back(log.items[i]);
                out.shownFrom.push_back(i);
            }
        }
    }
    // These counts are where the next patch starts. Without a builder the touch count stays none,
    // and the next build copies everything.
    if (builder) {
        out.touches = builder->touched().size();
        out.files = builder->filesChanged();
    }
    // Patched parts still carry the previous answer and flags, so both ways out of here set the
    // answer, answering and hasDetails anew.
    p.hasDetails = false;
    if (!note) {
        noteReader_.reset();
        p.answer = ReplyBlocks::empty();
        p.answering = false;
        return;
    }
    p.answer = liveAnswer(note->id, note->text, generation);
    if (files) p.answer = withoutLocalPictures(p.answer);
    p.answering = true;
}

ReplyBlocks MessageModel::liveAnswer(int64_t note, const std::string& text, int64_t generation) {
    // Appending is sound only where a character starts; a rewritten text may cut inside one.
    if (noteReader_ && noteReader_->id == note && noteReader_->generation == generation &&
        text.size() >= noteReader_->text.size() && startsCharacter(text, static_cast<int64_t>(noteReader_->text.size()))) {
        if (text.size() > noteReader_->text.size()) {
            const std::string_view more = std::string_view(text).substr(noteReader_->text.size());
            // Reader and stored text must advance by the same bytes: the next call takes its
            // starting offset from the text, and finalAnswer compares against it.
            noteReader_->reader.append(more);
            noteReader_->text.append(more);
        }
    } else {
        noteReader_.emplace(NoteReader{note, generation, text, MarkdownReader(text)});
    }
    return noteReader_->reader.snapshot();
}

ReplyBlocks MessageModel::withoutLocalPictures(const ReplyBlocks& live) {
    // Frozen blocks never change, so each is cleaned once: a delta costs its own blocks, not the reply's.
    if (!cleanAnswer_ || cleanAnswer_->source != live.source || live.frozen.size() < cleanAnswer_->cleaned)
        cleanAnswer_.emplace(CleanAnswer{live.source, 0, FrozenBlocks(), ReplyBlocks::newSource()});
    if (live.frozen.size() > cleanAnswer_->cleaned) {
        std::vector<ReplyBlock> fresh;
        for (std::size_t i = cleanAnswer_->cleaned; i < live.frozen.size(); ++i) fresh.push_back(live.frozen[i]);
        for (ReplyBlock& b : PictureMarks::removing(fresh)) cleanAnswer_->blocks.push_back(std::move(b));
        // This counts blocks of the live answer, not those kept, so it holds even if removing
        // marks changes their number. With 3 cleaned and 5 frozen, blocks 3 and 4 are done next.
        cleanAnswer_->cleaned = live.frozen.size();
    }
    return ReplyBlocks(cleanAnswer_->blocks, PictureMarks::removing(live.live), cleanAnswer_->cleanSource);
}

ReplyBlocks MessageModel::finalAnswer(const std::string& text) {
    const int64_t b = static_cast<int64_t>(text.size());
    const std::size_t h = textHash(text);
    if (answerRead_ && answerRead_->bytes == b && answerRead_->textHash == h) return answerRead_->blocks;
    std::vector<ReplyBlock> all;
    int64_t source = 0;
    if (noteReader_ && noteReader_->text == text) {
        // The reply ended as it streamed: its reader's blocks are the text's, and what it froze stays so.
        all = noteReader_->reader.blocks();
        source = noteReader_->reader.source();
    } else {
        MarkdownReader reader(text);
        all = reader.blocks();
        source = reader.source();
    }
    // Taken before the vector is moved away in the next line.
    const auto count = static_cast<int64_t>(all.size());
    ReplyBlocks blocks(std::move(all), count, source);
    answerRead_ = AnswerRead{b, h, blocks};
    return blocks;
}

ReplyBlocks MessageModel::blocks(int64_t noteId, std::string_view text) {
    message();
    const int64_t b = static_cast<int64_t>(text.size());
    const bool files = !words_.attachments.empty();
    const std::size_t h = textHash(text);
    // One entry is kept per note id and replaced when its text changes. The files flag is part of
    // the match because the same text has picture marks removed only when the message has
    // attachments.
    if (auto it = notes_.find(noteId);
        it != notes_.end() && it->second.bytes == b && it->second.files == files && it->second.textHash == h)
        return it->second.blocks;
    MarkdownReader reader(text);
    std::vector<ReplyBlock> all = reader.blocks();
    const auto count = static_cast<int64_t>(all.size());
    ReplyBlocks out(std::move(all), count, reader.source());
    if (files) out = removingPictureMarks(out);
    notes_.insert_or_assign(noteId, NoteBlocks{b, files, h, out});
    return out;
}

}  // namespace velto::kit
