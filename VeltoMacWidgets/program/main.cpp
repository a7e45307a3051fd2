// velto-widgets: the program of VeltoMacWidgets.appex. The widget host's commands run the bundle's widgets.

#include <string>
#include <vector>

#include "Platform/foundation/WordsLocale.h"
#include "VeltoMacWidgets/MacWidgets.h"

int main(int argc, char** argv) {
    velto::platform::useWordsLocale();
    return velto::widgets::runMacWidgets(std::vector<std::string>(argv + 1, argv + argc));
}
