#pragma once
// Markdown picture marks whose target is a local file, taken out of reply text; marks that point to the
// web or carry the picture inline stay.

#include <string>
#include <string_view>
#include <vector>

#include "VeltoKit/worklog/ReplyBlocks.h"

namespace velto::kit {

namespace PictureMarks {

// The text unchanged when no local mark was found; else without those marks, every line trimmed of
// spaces and tabs, and the whole trimmed of blank lines at its ends.
std::string removing(std::string_view text);
// Text, heading and quote blocks and list items left empty are dropped; code stays; tables keep their cells.
std::vector<ReplyBlock> removing(const std::vector<ReplyBlock>& blocks);

}  // namespace PictureMarks

// Both lists without local picture marks, under a new source.
ReplyBlocks removingPictureMarks(const ReplyBlocks& blocks);

}  // namespace velto::kit
