#pragma once
// One provider on the providers screen: its mark, name, status and caption, a status mark or a button
// that does the next step for its stage, the copy row, the two-step progress, the sign-in card while a
// sign-in runs here, and the Terminal row of a ready provider.

#include <optional>

#include "Platform/ui/Node.h"
#include "Platform/ui/ViewState.h"
#include "VeltoConnect/providers/BotLine.h"
#include "VeltoConnect/providers/ProviderRow.h"

namespace velto::connect {

class ProvidersModel;
class ImageBook;

struct ProviderCard {
    static constexpr std::string_view viewName = "ProviderCard";

    ProviderRow row;
    std::optional<BotLine> line;
    ProvidersModel* model = nullptr;
    ImageBook* images = nullptr;

    // What the card's button does for the row's stage.
    void act() const;
    ui::Node body(ui::ViewState& state) const;
};

// "Step 1, get it: done. Step 2: sign in." or "Step 1: get it. Step 2: sign in."
std::string stepsLabel(bool getDone);

}  // namespace velto::connect
