#pragma once
// Three small rows of a provider card: which copy to use, the "Use my …" switch for providers without an
// own copy, and whether Terminal finds the program of a ready provider used from this computer.

#include <string>

#include "Platform/ui/Node.h"
#include "Platform/ui/ViewState.h"
#include "VeltoConnect/providers/ProviderRow.h"

namespace velto::connect {

class ProvidersModel;

struct ChoiceControl {
    static constexpr std::string_view viewName = "ChoiceControl";
    ProviderRow row;
    ProvidersModel* model = nullptr;
    ui::Node body() const;
};

struct UseRow {
    static constexpr std::string_view viewName = "UseRow";
    ProviderRow row;
    ProvidersModel* model = nullptr;
    ui::Node body() const;
};

struct TerminalRow {
    static constexpr std::string_view viewName = "TerminalRow";
    // The title of the fix button; its spoken label names the provider.
    static constexpr std::string_view fixTitle = "Fix";

    std::string id;
    std::string name;
    TerminalState state = TerminalState::needsFix;
    ProvidersModel* model = nullptr;
    ui::Node body(ui::ViewState& state) const;
};

}  // namespace velto::connect
