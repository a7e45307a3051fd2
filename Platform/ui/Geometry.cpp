/*
 * Names alignments as text and splits each into a horizontal and a vertical sign, so that layout
 * code can treat the two axes apart. For example, bottomLeading splits into -1 across and 1 down.
 */
#include "Platform/ui/Geometry.h"

namespace velto::ui {

std::string_view name(Align align) {
    switch (align) {
        case Align::center: return "center";
        case Align::leading: return "leading";
        case Align::trailing: return "trailing";
        case Align::top: return "top";
        case Align::bottom: return "bottom";
        case Align::topLeading: return "topLeading";
        case Align::topTrailing: return "topTrailing";
        case Align::bottomLeading: return "bottomLeading";
        case Align::bottomTrailing: return "bottomTrailing";
        case Align::firstTextBaseline: return "firstTextBaseline";
    }
    return "center";
}

int horizontalPart(Align align) {
    switch (align) {
        case Align::leading: case Align::topLeading: case Align::bottomLeading: return -1;
        case Align::trailing: case Align::topTrailing: case Align::bottomTrailing: return 1;
        // Alignments that name no side, such as top or center, are centred across.
        default: return 0;
    }
}

int verticalPart(Align align) {
    switch (align) {
        // A baseline alignment counts as top here; this sign alone can't tell the two apart.
        case Align::top: case Align::topLeading: case Align::topTrailing: case Align::firstTextBaseline: return -1;
        case Align::bottom: case Align::bottomLeading: case Align::bottomTrailing: return 1;
        default: return 0;
    }
}

}  // namespace velto::ui
