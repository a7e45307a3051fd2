#pragma once
// One read of the clipboard's text on a connection of its own to the X display the windows use, so that
// an owner that never answers holds nothing else up: asked at once, taken in as the answer arrives.
// Main thread only.

#include <cstddef>
#include <memory>
#include <string>

struct GLFWwindow;

namespace velto::ui::screen {

class X11Clipboard {
public:
    // Asks the clipboard's owner for its text, up to `most` bytes; none when the windows aren't on X or
    // the display can't be reached.
    static std::unique_ptr<X11Clipboard> ask(std::size_t most);
    ~X11Clipboard();
    X11Clipboard(const X11Clipboard&) = delete;
    X11Clipboard& operator=(const X11Clipboard&) = delete;

    enum class State { waiting, answered, refused };
    // Takes in what has arrived, without waiting.
    State take();
    // The connection that becomes readable as the answer arrives.
    int connection() const;
    // The text, as UTF-8 from the owner (or from Latin-1), once answered.
    const std::string& text() const { return text_; }

private:
    X11Clipboard() = default;
    void convert(unsigned long target);
    State read(bool incremental);

    void* display_ = nullptr;
    unsigned long window_ = 0;
    unsigned long property_ = 0;
    unsigned long target_ = 0;
    bool incremental_ = false;
    State state_ = State::waiting;
    std::size_t most_ = 0;
    std::string text_;
};

}  // namespace velto::ui::screen
