#pragma once
// The host program's commands, standing in for the platform's widget host:
//   run --kind K --family F [--widget ID] [--project ID] [--preview] --out DIR
//       asks the widget's provider for its timeline (or, with --preview, the gallery's snapshot) and writes
//       "timeline.json" with, per entry, a PNG and its view's dump at the family's size;
//   choices [--kind K]
//       prints the entities a configurable widget offers, one "id<TAB>title" line each.
// Exit status: 0 done, 1 no display or a failed step, 2 a bad command line.

#include <iosfwd>
#include <string>
#include <vector>

#include "Platform/dispatch/MainLoop.h"
#include "Platform/widgetkit/WidgetHost.h"

namespace velto::platform {

int runWidgetHost(const std::vector<std::string>& arguments, WidgetHost& host, MainLoop& loop, std::ostream& out,
                  std::ostream& err);

}  // namespace velto::platform
