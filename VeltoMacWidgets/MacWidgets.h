#pragma once
// The widget extension's bundle: the project widget, then the limits widget, as the host runs them.

#include <string>
#include <vector>

#include "Platform/widgetkit/WidgetHost.h"
#include "VeltoMacWidgets/WidgetReads.h"

namespace velto::widgets {

inline constexpr const char* projectsDisplayName = "Project progress";
inline constexpr const char* projectsDescription = "How far along your projects are, and which have a bot working or asking.";
inline constexpr const char* limitsDisplayName = "Plan limits";
inline constexpr const char* limitsDescription = "How much of Claude's and Codex's limits you've used.";

// The bundle's widgets; `context` must outlive them.
std::vector<platform::HostedWidget> macWidgets(WidgetReadContext context);

// The extension's program: the widget host's commands over this bundle, with the process's own facts.
int runMacWidgets(const std::vector<std::string>& arguments);

}  // namespace velto::widgets
