#include "VeltoKit/chat/MessageModel.h"

#include <functional>

#include "VeltoKit/chat/ChatWindow.h"
#include "VeltoKit/chat/WorkLogCache.h"
#include "VeltoKit/feeds/PictureMarks.h"

namespace velto::kit {

namespace {

std::size_t textHash(std::string_view text) { return std::hash<std::string_view>{}(text); }

bool startsCharacter(const std::string& text, int64_t at) {
    return at >= static_cast<int64_t>(text.size()) ||
           (static_cast<unsigned char>(text[static_cast<std::size_t>(at)]) & 0xC0) != 0x80;
}

}  // namespace

MessageModel::MessageModel(const Message& message, WorkLogCache& logs)
    : id_(message.id), words_(message), logs_(logs), size_(ChatWindow::size(message)), fold_(message) {}

void MessageModel::tell(MessageModelField field) {
    if (auto self = weak_from_this().lock())
        platform::NoticeHold::give([self = std::move(self), field] { self->tellNow(field); });
    else
        tellNow(field);
}

void MessageModel::tellNow(MessageModelField field) {
    observed_[static_cast<std::size_t>(field)].changed();
    for (const auto& o : observers_) o(field);
}

const Message& MessageModel::message() const {
    observed_[static_cast<std::size_t>(MessageModelField::message)].read();
    return words_;
}

const std::optional<bool>& MessageModel::opened() const {
    observed_[static_cast<std::size_t>(MessageModelField::opened)].read();
    return opened_;
}

void MessageModel::setOpened(std::optional<bool> value) {
    if (opened_ == value) return;
    opened_ = value;
    tell(MessageModelField::opened);
}

const std::set<std::string>& MessageModel::openTools() const {
    observed_[static_cast<std::size_t>(MessageModelField::openTools)].read();
    return openTools_;
}

void MessageModel::setOpenTools(std::set<std::string> value) {
    if (openTools_ == value) return;
    openTools_ = std::move(value);
    tell(MessageModelField::openTools);
}

const std::set<std::string>& MessageModel::answersSent() const {
    observed_[static_cast<std::size_t>(MessageModelField::answersSent)].read();
    return answersSent_;
}

void MessageModel::setAnswersSent(std::set<std::string> value) {
    if (answersSent_ == value) return;
    answersSent_ = std::move(value);
    tell(MessageModelField::answersSent);
}

const std::map<std::string, std::string>& MessageModel::answerProblems() const {
    observed_[static_cast<std::size_t>(MessageModelField::answerProblems)].read();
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
    if (!a.updates.empty() && !(a.updates.back() == b.updates.back())) return false;
    if (a.run != b.run) return false;
    if (a.detail != b.detail) return false;
    if (a.switched != b.switched) return false;
    if (a.sender != b.sender) return false;
    if (a.inCard != b.inCard) return false;
    return a.card == b.card;
}

void MessageModel::take(const Message& m) {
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
    wordsLetGo_ = true;
    // Dropping the shares leaves the state's copy the only holder, so its next delta appends in place.
    words_.text.clear();
    words_.updates.clear();
}

void MessageModel::dropStaleParts(const Message& m) {
    if (!built_) return;
    const BuiltKey& k = built_->key;
    if (k.updates != static_cast<int64_t>(m.updates.size()) || k.activity != static_cast<int64_t>(m.activity.size()) ||
        k.status != m.status || k.textBytes != static_cast<int64_t>(m.text.size()) ||
        k.hasFiles != !m.attachments.empty()) {
        spent_ = std::move(built_);
        built_.reset();
    }
}

const WorkLog& MessageModel::log() {
    message();
    return logs_.log(words_).log;
}

const ReplyParts& MessageModel::parts() {
    message();
    const Message& m = words_;
    dropStaleParts(m);
    auto [log, generation] = logs_.log(m);
    BuiltKey key{generation,
                 static_cast<int64_t>(m.updates.size()),
                 static_cast<int64_t>(m.activity.size()),
                 m.status,
                 static_cast<int64_t>(m.text.size()),
                 !m.attachments.empty(),
                 m.status.isOpen() ? 0 : textHash(m.text)};
    if (built_ && built_->key == key) return built_->parts;
    if (built_) spent_ = std::move(built_);
    const std::optional<int64_t> reshaped = logs_.reshaped(m.chatId, m.id);
    ReplyParts parts = build(m, log, generation, reshaped);
    spent_.reset();
    built_.emplace(Built{std::move(key), std::move(parts), reshaped});
    return built_->parts;
}

std::optional<ReplyParts> MessageModel::grownParts(const WorkLog& log, int64_t generation, std::optional<int64_t> reshaped) {
    if (!spent_ || !reshaped || spent_->reshaped != reshaped || spent_->key.generation != generation || !spent_->parts.answering)
        return std::nullopt;
    ReplyParts& p = spent_->parts;
    if (p.log.items.size() != log.items.size() || p.log.items.empty()) return std::nullopt;
    auto* held = p.log.items.back().as<WorkItem::Note>();
    const auto* note = log.items.back().as<WorkItem::Note>();
    if (!held || !note || held->id != note->id || held->text.size() > note->text.size()) return std::nullopt;
    // Nothing but the last note's text changed since, and that only grew.
    held->text.append(note->text, held->text.size());
    return std::move(p);
}

ReplyParts MessageModel::build(const Message& m, const WorkLog& log, int64_t generation, std::optional<int64_t> reshaped) {
    ReplyParts p;
    const bool files = !m.attachments.empty();
    if (!m.status.isOpen()) {
        noteReader_.reset();
        p.log = log;
        p.listed = log.withoutAnswer(m.text);
        p.shown = p.listed;
        p.answer = finalAnswer(m.text);
        if (files) p.answer = removingPictureMarks(p.answer);
        p.answering = false;
        p.hasDetails = !p.listed.empty() || log.usage.has_value();
        return p;
    }
    const WorkItem::Note* note = log.items.empty() ? nullptr : log.items.back().as<WorkItem::Note>();
    if (!note) {
        noteReader_.reset();
        p.log = log;
        p.listed = log.items;
        const int64_t lastId = log.items.empty() ? -1 : log.items.back().id();
        for (const WorkItem& item : log.items) {
            if (item.as<WorkItem::Thinking>() && item.id() != lastId) continue;
            p.shown.push_back(item);
        }
        p.answer = ReplyBlocks::empty();
        return p;
    }
    if (auto grown = grownParts(log, generation, reshaped)) {
        p = std::move(*grown);
    } else {
        p.log = log;
        p.listed.assign(log.items.begin(), log.items.end() - 1);
        for (const WorkItem& item : p.listed) {
            if (!item.as<WorkItem::Thinking>()) p.shown.push_back(item);
        }
    }
    p.answer = liveAnswer(note->id, note->text, generation);
    if (files) p.answer = withoutLocalPictures(p.answer);
    p.answering = true;
    return p;
}

ReplyBlocks MessageModel::liveAnswer(int64_t note, const std::string& text, int64_t generation) {
    const int64_t b = static_cast<int64_t>(text.size());
    // Appending is sound only where a character starts; a rewritten text may cut inside one.
    if (noteReader_ && noteReader_->id == note && noteReader_->generation == generation && b >= noteReader_->bytes &&
        startsCharacter(text, noteReader_->bytes)) {
        if (b > noteReader_->bytes) {
            noteReader_->reader.append(std::string_view(text).substr(static_cast<std::size_t>(noteReader_->bytes)));
            noteReader_->bytes = b;
        }
    } else {
        noteReader_.emplace(NoteReader{note, generation, b, MarkdownReader(text)});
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
        cleanAnswer_->cleaned = live.frozen.size();
    }
    return ReplyBlocks(cleanAnswer_->blocks, PictureMarks::removing(live.live), cleanAnswer_->cleanSource);
}

ReplyBlocks MessageModel::finalAnswer(const std::string& text) {
    const int64_t b = static_cast<int64_t>(text.size());
    const std::size_t h = textHash(text);
    if (answerRead_ && answerRead_->bytes == b && answerRead_->textHash == h) return answerRead_->blocks;
    MarkdownReader reader(text);
    std::vector<ReplyBlock> all = reader.blocks();
    const auto count = static_cast<int64_t>(all.size());
    ReplyBlocks blocks(std::move(all), count, reader.source());
    answerRead_ = AnswerRead{b, h, blocks};
    return blocks;
}

ReplyBlocks MessageModel::blocks(int64_t noteId, std::string_view text) {
    message();
    const int64_t b = static_cast<int64_t>(text.size());
    const bool files = !words_.attachments.empty();
    const std::size_t h = textHash(text);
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
