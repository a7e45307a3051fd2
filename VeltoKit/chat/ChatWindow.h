#pragma once
// Where the window of an open chat begins: its newest messages up to a size budget, never fewer than a
// few, and pages of older ones above it.

#include <cstdint>
#include <vector>

namespace velto::kit {

struct Message;

namespace ChatWindow {

inline constexpr int64_t opening = 12000;
inline constexpr int64_t page = 8000;
inline constexpr int64_t fewest = 6;

// How heavy a message is to lay out: its text's UTF-8 bytes, 4 per update, 40 per activity line and 600
// per attachment.
int64_t size(const Message& message);
int64_t newest(const std::vector<int64_t>& sizes, int64_t budget = opening, int64_t fewest = ChatWindow::fewest);
// Never below 0, never past the number of messages.
int64_t older(const std::vector<int64_t>& sizes, int64_t before, int64_t budget = page,
              int64_t fewest = ChatWindow::fewest);

}  // namespace ChatWindow

}  // namespace velto::kit
