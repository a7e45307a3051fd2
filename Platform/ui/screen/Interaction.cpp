/*
 * Turns pointer, wheel, key and text input into focus, menu and tip state and into queued actions,
 * judged against the hit areas of the layout's frames. A layout pass starts with passStarts,
 * reports fields and pickers by path, and ends in treeLaidOut, which closes what was not drawn
 * again and updates tips and aim. A press needs two halves: buttonDown stores the path, and
 * buttonUp acts only if it finds the same one. Button actions, menu choices and edits wait until
 * takeActions hands them over, while menus open and close at once.
 */
#include "Platform/ui/screen/Interaction.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "Platform/foundation/Utf8.h"

namespace velto::ui::screen {

namespace {

// Byte offsets of characters' edges in UTF-8.
std::size_t nextEdge(const std::string& s, std::size_t at) {
    if (at >= s.size()) return s.size();
    // In "aéb", 1 goes to 3: the step lands on the second byte of "é", and the loop passes over
    // continuation bytes.
    ++at;
    while (at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) ++at;
    return at;
}

std::size_t previousEdge(const std::string& s, std::size_t at) {
    if (at == 0) return 0;
    // The way back from nextEdge: in "aéb", 3 goes to 1. The bound at 0 ends the loop even if the
    // text begins with a continuation byte.
    --at;
    while (at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) --at;
    return at;
}

// Counts the bytes that begin a character, so these are code points: a letter followed by a
// combining accent counts as two.
std::size_t characters(const std::string& text) {
    std::size_t count = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

// A character a field takes: no control characters but tab, and none of the text's direction, which would
// show the field's text in another order than it holds it.
bool fieldTakes(char32_t c) {
    // Line feeds and carriage returns are refused too, so pasted lines join into one.
    if ((c < 0x20 && c != '\t') || c == 0x7F || (c >= 0x80 && c < 0xA0)) return false;
    return !platform::isDirectionControl(c);
}

// Text as a field takes it: valid UTF-8 only, by the foundation's one reading of it.
std::string fieldText(const std::string& in) {
    std::string out;
    for (std::size_t i = 0; i < in.size();) {
        // Bytes that form no character give no point and are dropped, and the reading goes on at
        // `next` either way. What is kept is copied byte for byte, not encoded anew.
        const platform::CodePoint read = platform::readCodePoint(in, i);
        if (read.point && fieldTakes(*read.point)) out.append(in, i, read.next - i);
        i = read.next;
    }
    return out;
}

// Cut to at most `limit` bytes on a character's edge.
std::string within(std::string s, std::size_t limit) {
    s.resize(platform::cutAtCharacterEdge(s, limit));
    return s;
}

// Three bytes in UTF-8, so offsets in a secure field's shown text differ from those in its own
// text. shownAt and placeCaret convert between the two.
constexpr const char* dot = "\u2022";

}  // namespace

Interaction::Interaction(Layout& layout, std::function<double()> now) : layout_(layout), now_(std::move(now)) {
    // The default clock is steady, so a change of the system's time neither stretches nor shortens
    // the tip and aim delays.
    if (!now_)
        now_ = [] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); };
}

std::optional<std::size_t> Interaction::Menu::chosen() const {
    for (std::size_t i = 0; i < spec.options.size(); ++i)
        if (spec.options[i].tag == spec.selection) return i;
    return std::nullopt;
}

std::vector<std::function<void()>> Interaction::takeActions() {
    std::vector<std::function<void()>> out;
    // The swap empties the queue before the caller runs anything, so an action queued by one of
    // these waits for the next call.
    out.swap(actions_);
    return out;
}

// ---------------------------------------------------------------- what the layout pass reads and tells

bool Interaction::hovered(const std::string& path, Rect shown) const {
    // While a menu is open only its own picker can look hovered, and while a press is held only
    // the pressed control can.
    if (!pointer_ || !shown.contains(pointer_->first, pointer_->second)) return false;
    if (menu_ && menu_->spec.path != path) return false;
    return !pressed_ || *pressed_ == path;
}

void Interaction::passStarts() {
    if (focus_) focus_->drawn = false;
    if (menu_) menu_->drawn = false;
}

Interaction::Field* Interaction::fieldLaidOut(const std::string& path, const Node& n, bool enabled) {
    if (!focus_ || focus_->path != path) return nullptr;
    // A field disabled while it has focus loses it, so keys and text no longer reach it.
    if (!enabled) {
        focus_.reset();
        return nullptr;
    }
    Field& f = *focus_;
    f.drawn = true;
    f.onEdit = n.control.onEdit;
    f.onSubmit = n.control.onSubmit;
    f.secure = n.control.secure;
    // The tree shows what the model holds; an edit not yet taken in keeps the field's own text.
    if (actions_.empty()) f.text = within(n.text, fieldLimit);
    // A new focus has its caret at npos, which becomes the text's end here. The same clamp serves
    // when the model's text came back shorter than the field's was.
    if (f.caret == std::string::npos || f.caret > f.text.size()) f.caret = f.text.size();
    return &f;
}

std::string Interaction::shown(const std::string& text, bool secure) {
    if (!secure) return text;
    std::string out;
    for (std::size_t i = 0; i < characters(text); ++i) out += dot;
    return out;
}

std::size_t Interaction::shownAt(const std::string& text, std::size_t at, bool secure) {
    if (!secure) return at;
    // With "aéb", offset 3 has two characters before it, so it becomes 6, the end of the second
    // dot.
    return characters(text.substr(0, at)) * std::char_traits<char>::length(dot);
}

void Interaction::placeCaret(Field& f, const TextMeasure& text, const LaidText& laid, bool secure, float x) const {
    const std::string showing = shown(f.text, secure);
    const TextMeasure::Under under = text.under(laid, x);
    std::size_t byte = under.byte;
    for (int t = 0; t < under.trailing; ++t) byte = nextEdge(showing, byte);
    // The byte found so far counts in dots, so it goes through a number of characters back to the
    // real text. For "aéb" clicked past the second dot, byte 6 means two characters, which is
    // offset 3.
    if (secure) {
        const std::size_t chars = characters(showing.substr(0, byte));
        byte = 0;
        for (std::size_t c = 0; c < chars; ++c) byte = nextEdge(f.text, byte);
    }
    f.caret = std::min(byte, f.text.size());
}

std::function<void()> Interaction::pickerLaidOut(const MenuSpec& spec) {
    if (menu_ && menu_->spec.path == spec.path) {
        // Still open across the rebuild: it shows the tree's options as they are now, the keys' place kept.
        auto highlight = menu_->highlight;
        // The new Menu starts without a highlight. The old index is put back only if it still
        // exists: 4 is dropped when three options remain.
        menu_ = Menu{spec, true};
        if (highlight && *highlight < spec.options.size()) menu_->highlight = highlight;
    }
    // The function holds `this` and its own copy of the spec, so it must not be called after this
    // object is gone. It replaces whatever menu is open.
    return [this, spec] { menu_ = Menu{spec, true}; };
}

void Interaction::treeLaidOut(const Frames& laid) {
    // A field or menu whose node is gone is closed.
    if (focus_ && !focus_->drawn) focus_.reset();
    if (menu_ && !menu_->drawn) menu_.reset();
    const double now = now_();
    laidOut_ = true;
    if (aimPoint_) {
        // arrivedAt_ marks that the layout, not the person, changed what lies at the aimed point,
        // and buttonDown then ignores a press for aimDelay. After a wheel scroll the change is the
        // person's own doing, so the mark is cleared.
        std::optional<Under> now_under = underAt(laid, aimPoint_->first, aimPoint_->second);
        if (under_ && !sameUnder(*under_, now_under) && !steered_) arrivedAt_ = now;
        else if (steered_) arrivedAt_.reset();
        under_ = std::move(now_under);
    }
    steered_ = false;
    // A tip waits for the pointer to rest on its control: moved onto it, or the control moved under it.
    const bool stays = shownTip_ && laid.tip == tipUnder_;
    if (laid.tip != tipUnder_) {
        tipUnder_ = laid.tip;
        tipSince_ = now;
    }
    // A tip already showing stays while its control is the same, even if the pointer moves on it.
    // A new one waits from the later of two times: a control there since 10.0 and a pointer moved
    // at 10.4 count from 10.4.
    shownTip_.reset();
    if (laid.tip && pointer_ && !menu_ && !tipsHeld_ && (stays || now >= std::max(tipSince_, pointerMovedAt_) + tipDelay))
        shownTip_ = laid.tip->second;
}

const Interaction::Menu* Interaction::menuLaidOut() {
    if (!menu_) return nullptr;
    // A press still held on the picker is dropped once its menu is laid out, so the release that
    // follows does nothing.
    if (pressed_ && *pressed_ == menu_->spec.path) pressed_.reset();
    return &*menu_;
}

std::optional<double> Interaction::tipDue() const {
    if (!tipUnder_ || !pointer_ || menu_ || tipsHeld_ || shownTip_) return std::nullopt;
    // The same sum as in treeLaidOut, so a layout pass at this time can show the tip.
    return std::max(tipSince_, pointerMovedAt_) + tipDelay;
}

// ---------------------------------------------------------------- the pointer

std::optional<Interaction::Under> Interaction::underAt(const Frames& laid, float x, float y) {
    // An open menu lies over the window for a while; what it covers stays where it was.
    for (auto it = laid.hits.rbegin(); it != laid.hits.rend(); ++it)
        if (it->does != Hit::Does::dismiss && it->does != Hit::Does::menuItem && it->rect.contains(x, y))
            return Under{it->path, it->name, it->rect};
    return std::nullopt;
}

bool Interaction::Under::same(const Under& o, const std::optional<std::string>& renamed) const {
    // The path alone is not enough: a control that moved by half its size or more counts as
    // another. At a width of 80, a shift of 39 is the same control and one of 40 is not.
    return path == o.path && (name == o.name || renamed == path) && std::fabs(rect.x - o.rect.x) < std::max(rect.w, o.rect.w) / 2 &&
           std::fabs(rect.y - o.rect.y) < std::max(rect.h, o.rect.h) / 2;
}

bool Interaction::sameUnder(const std::optional<Under>& a, const std::optional<Under>& b) const {
    return a && b ? a->same(*b, clicked_) : a.has_value() == b.has_value();
}

// The person put the pointer here: what lies under it is what they aim at. The window system tells of a
// pointer that left and came back at the same place without a move, so only a new place is a new aim.
void Interaction::aimedAt(float x, float y) {
    if (aimPoint_ == std::make_pair(x, y)) return;
    aimPoint_ = std::make_pair(x, y);
    clicked_.reset();
    // under_ has two levels: empty means not known yet, while a value holding nothing means that
    // no control lies there. treeLaidOut marks an arrival only against a known state.
    if (laidOut_) under_ = underAt(frames(), x, y);
    else under_.reset();
    arrivedAt_.reset();
}

bool Interaction::pointerMoved(float x, float y) {
    if (pointer_ != std::make_pair(x, y)) {
        pointerMovedAt_ = now_();
        tipsHeld_ = false;
    }
    aimedAt(x, y);
    pointer_ = std::make_pair(x, y);
    return true;
}

bool Interaction::pointerLeft() {
    // The aimed point and what lies under it stay, so treeLaidOut still notices a control that
    // slides there while the pointer is away.
    pointer_.reset();
    return true;
}

void Interaction::forgetPointer() {
    // Unlike pointerLeft, this drops the aim and the held press too: the next event at the same
    // place is a new aim, and a late release does nothing.
    pointer_.reset();
    pressed_.reset();
    aimPoint_.reset();
    under_.reset();
    arrivedAt_.reset();
    clicked_.reset();
}

void Interaction::blur() { focus_.reset(); }

bool Interaction::takesEscape() const {
    const Frames& laid = frames();
    return menu_ || focus_ || (laid.cancelButton && laid.hitWithPath(*laid.cancelButton));
}

bool Interaction::buttonDown(float x, float y) {
    aimedAt(x, y);
    pointer_ = std::make_pair(x, y);
    tipsHeld_ = true;
    const Hit* h = frames().hitAt(x, y);
    // A button or menu that a redraw slid under the resting pointer a moment ago was not what the person aimed at.
    if (h && (h->does == Hit::Does::press || h->does == Hit::Does::menu) && arrivedAt_ && now_() < *arrivedAt_ + aimDelay &&
        under_ && *under_ && (*under_)->path == h->path)
        return true;
    keyFocus_.reset();
    if (!h) {
        focus_.reset();
        return true;
    }
    if (h->does == Hit::Does::dismiss) {
        menu_.reset();
        return true;
    }
    if (!h->enabled) return true;
    pressed_ = h->path;
    if (h->does == Hit::Does::field) {
        if (!focus_ || focus_->path != h->path) {
            focus_ = Field{};
            focus_->path = h->path;
            // The caret's place isn't known before the field is laid out. A press on the field
            // that already has focus skips this and keeps its text and caret.
            focus_->caret = std::string::npos;
        }
        focus_->clickX = x;
        focus_->all = false;
        return true;
    }
    if (focus_ && h->does != Hit::Does::menuItem) focus_.reset();
    return true;
}

bool Interaction::buttonUp(float x, float y) {
    pointer_ = std::make_pair(x, y);
    std::optional<std::string> was = std::move(pressed_);
    // Moving from an optional leaves it holding a value, so without this reset the control would
    // still count as pressed.
    pressed_.reset();
    if (!was) return true;
    const Hit* h = frames().hitAt(x, y);
    if (!h || h->path != *was || !h->enabled) return true;
    // A click may rename its own button. Remembering the path lets the new name count as the same
    // control, so a quick second click is not ignored as one on a newcomer.
    if (h->does == Hit::Does::press || h->does == Hit::Does::menu) clicked_ = h->path;
    switch (h->does) {
        case Hit::Does::press:
            if (h->action) later(h->action);
            break;
        case Hit::Does::menu:
            if (menu_ && menu_->spec.path == h->path) menu_.reset(); else if (h->action) h->action();
            break;
        case Hit::Does::menuItem:
            menu_.reset();
            if (h->action) later(h->action);
            break;
        case Hit::Does::field: case Hit::Does::dismiss: break;
    }
    return true;
}

bool Interaction::wheel(float x, float y, float dy) {
    const auto& areas = frames().scrollAreas;
    for (auto it = areas.rbegin(); it != areas.rend(); ++it)
        if (it->second.contains(x, y)) {
            // The last area listed that contains the point takes the wheel, even if it can't move
            // further; an area beneath it is not tried.
            const bool moved = layout_.scroll(it->first, dy);
            steered_ = steered_ || moved;
            return moved;
        }
    return false;
}

// ---------------------------------------------------------------- keys and text

void Interaction::edit(std::string text, std::size_t caret) {
    if (!focus_) return;
    focus_->all = false;
    text = within(std::move(text), fieldLimit);
    // The clamp follows the cut, which may have shortened the text to before the caret. The loop
    // then moves a caret inside a character back to its first byte.
    focus_->caret = std::min(caret, text.size());
    while (focus_->caret > 0 && focus_->caret < text.size() && (static_cast<unsigned char>(text[focus_->caret]) & 0xC0) == 0x80)
        --focus_->caret;
    // Unchanged text queues no call, as when an empty field is erased.
    if (text == focus_->text) return;
    focus_->text = text;
    if (focus_->onEdit) {
        // Handler and text are copied into the queued call, since by the time it runs the focus
        // may be gone or hold newer text.
        auto tell = focus_->onEdit;
        later([tell, text] { tell(text); });
    }
}

bool Interaction::pressByKey(const Hit& h) {
    if (!h.enabled) return true;
    switch (h.does) {
        case Hit::Does::press: case Hit::Does::menuItem:
            if (h.action) later(h.action);
            break;
        case Hit::Does::menu:
            // Runs at once rather than queued, so that the menu it opens can get its highlight
            // here.
            if (h.action) h.action();
            if (menu_ && menu_->spec.path == h.path) {
                menu_->highlight = menu_->chosen();
            }
            break;
        case Hit::Does::field: case Hit::Does::dismiss: break;
    }
    return true;
}

bool Interaction::menuKey(Key k) {
    Menu& m = *menu_;
    const std::size_t count = m.spec.options.size();
    switch (k) {
        case Key::up: case Key::down:
            if (count == 0) return true;
            // A menu the pointer opened moves from the choice it shows, as one opened by a key does.
            if (!m.highlight) m.highlight = m.chosen();
            // Without a choice, down starts at the first option and up at the last. The ends don't
            // wrap: with three options, down from 2 stays at 2. The return on a zero count keeps
            // count - 1 from underflowing.
            if (!m.highlight) m.highlight = k == Key::down ? 0 : count - 1;
            else if (k == Key::down) m.highlight = std::min(*m.highlight + 1, count - 1);
            else if (*m.highlight > 0) m.highlight = *m.highlight - 1;
            return true;
        case Key::enter: case Key::space:
            // The handler and tag are copied because the menu is closed right after. With nothing
            // highlighted, the key just closes it.
            if (m.highlight && *m.highlight < count && m.spec.onSelect)
                later([select = m.spec.onSelect, tag = m.spec.options[*m.highlight].tag] { select(tag); });
            menu_.reset();
            return true;
        case Key::escape: case Key::tab: case Key::backTab:
            menu_.reset();
            return true;
        default: return true;
    }
}

bool Interaction::moveFocus(int step) {
    std::vector<const Hit*> stops;
    for (const auto& h : frames().hits)
        if (h.enabled && (h.does == Hit::Does::press || h.does == Hit::Does::menu || h.does == Hit::Does::field))
            stops.push_back(&h);
    if (stops.empty()) return false;
    // A focused field comes before the path the keys last reached, so Tab goes on from a field
    // that was clicked.
    const std::optional<std::string> at = focus_ ? std::optional(focus_->path) : keyFocus_;
    const std::size_t n = stops.size();
    std::size_t next = step > 0 ? 0 : n - 1;
    // Wraps at both ends: of three stops, forward from 2 gives 0 and back from 0 gives 2. A path
    // no longer among the stops leaves the starting value, the first or last.
    for (std::size_t i = 0; at && i < n; ++i)
        if (stops[i]->path == *at) next = step > 0 ? (i + 1) % n : (i + n - 1) % n;
    const Hit& to = *stops[next];
    keyFocus_ = to.path;
    if (!to.scroll.empty()) layout_.bringIntoView(to.scroll, to.top, to.bottom);
    if (to.does == Hit::Does::field) {
        if (!focus_ || focus_->path != to.path) {
            focus_ = Field{};
            focus_->path = to.path;
            focus_->caret = std::string::npos;
        }
    } else {
        focus_.reset();
    }
    return true;
}

bool Interaction::key(Key k) {
    if (menu_) return menuKey(k);
    if (k == Key::tab || k == Key::backTab) return moveFocus(k == Key::tab ? 1 : -1);
    const Frames& laid = frames();
    if (!focus_) {
        const Hit* h = nullptr;
        if (k == Key::enter || k == Key::space) {
            // The control reached by Tab comes first. If it has no hit any more, Enter falls back
            // to the default button, while Space does nothing.
            if (keyFocus_) h = laid.hitWithPath(*keyFocus_);
            if (!h && k == Key::enter && laid.defaultButton) h = laid.hitWithPath(*laid.defaultButton);
        } else if (k == Key::escape) {
            if (laid.cancelButton) h = laid.hitWithPath(*laid.cancelButton);
            if (!h && keyFocus_) {
                keyFocus_.reset();
                return true;
            }
        }
        return h && pressByKey(*h);
    }
    Field& f = *focus_;
    // A field focused since the last layout still has its caret at npos, which this turns into the
    // text's end.
    std::size_t caret = std::min(f.caret, f.text.size());
    // A selection of the whole text: erasing takes it all, and the arrows leave it at its start or end.
    if (f.all) {
        switch (k) {
            case Key::backspace: case Key::del: edit("", 0); return true;
            case Key::left: case Key::home: case Key::up: f.all = false; f.caret = 0; return true;
            case Key::right: case Key::end: case Key::down: f.all = false; f.caret = f.text.size(); return true;
            default: break;
        }
    }
    switch (k) {
        case Key::backspace:
            if (caret > 0) {
                std::size_t from = previousEdge(f.text, caret);
                edit(f.text.substr(0, from) + f.text.substr(caret), from);
            }
            return true;
        case Key::del:
            if (caret < f.text.size()) edit(f.text.substr(0, caret) + f.text.substr(nextEdge(f.text, caret)), caret);
            return true;
        case Key::left: f.caret = previousEdge(f.text, caret); return true;
        case Key::right: f.caret = nextEdge(f.text, caret); return true;
        case Key::home: case Key::up: f.caret = 0; return true;
        case Key::end: case Key::down: f.caret = f.text.size(); return true;
        case Key::selectAll:
            f.caret = f.text.size();
            // An empty text is never marked as selected, so `all` set here means there is
            // something to erase.
            f.all = !f.text.empty();
            return true;
        case Key::enter:
            if (f.onSubmit) later(f.onSubmit);
            return true;
        case Key::escape:
            focus_.reset();
            keyFocus_.reset();
            return true;
        case Key::cut:
            // Takes the whole text whatever is selected, just as copyText gives the whole. The
            // text for the clipboard must therefore be read before this key is handled.
            if (!f.secure) edit("", 0);
            return true;
        // A space is typed: the text callback brings it.
        case Key::space: case Key::tab: case Key::backTab: case Key::copy: case Key::paste: return false;
    }
    return false;
}

bool Interaction::type(char32_t c) {
    if (!focus_ || !fieldTakes(c)) return false;
    // A surrogate or a value past U+10FFFF has no UTF-8 form.
    std::string add = platform::codePointUtf8(c);
    if (add.empty()) return false;
    if (focus_->all) {
        edit(add, add.size());
        return true;
    }
    std::size_t caret = std::min(focus_->caret, focus_->text.size());
    // A full field swallows the character but reports it as handled. Pasted text is instead cut to
    // the room left.
    if (focus_->text.size() + add.size() > fieldLimit) return true;
    edit(focus_->text.substr(0, caret) + add + focus_->text.substr(caret), caret + add.size());
    return true;
}

bool Interaction::paste(const std::string& text) {
    if (!focus_) return false;
    if (focus_->all) {
        std::string add = within(fieldText(text), fieldLimit);
        edit(add, add.size());
        return true;
    }
    std::size_t caret = std::min(focus_->caret, focus_->text.size());
    // The inner minimum keeps the unsigned subtraction from wrapping: a text at or over the limit
    // leaves room for 0 bytes.
    std::string add = within(fieldText(text), fieldLimit - std::min(fieldLimit, focus_->text.size()));
    edit(focus_->text.substr(0, caret) + add + focus_->text.substr(caret), caret + add.size());
    return true;
}

std::optional<std::string> Interaction::copyText() const {
    if (!focus_ || focus_->secure) return std::nullopt;
    return focus_->text;
}

}  // namespace velto::ui::screen
