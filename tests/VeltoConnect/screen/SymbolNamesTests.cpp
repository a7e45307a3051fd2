// Every symbol the application and its widgets name is one the screen draws, never the placeholder square.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "Platform/ui/screen/Symbols.h"
#include "VeltoConnect/app/MenuBarLabel.h"
#include "VeltoKit/setup/AwayStatus.h"
#include "tests/support/TempDir.h"

namespace velto::connect {
namespace {

namespace fs = std::filesystem;

// The names on the lines of the sources that make a symbol: every literal there that reads like one
// ("externaldrive", "checkmark.circle.fill"), with the file it came from.
std::map<std::string, std::string> namedInSources() {
    static const std::regex literal("\"([a-z0-9]+(\\.[a-z0-9]+)*)\"");
    std::map<std::string, std::string> out;
    for (const char* folder : {"VeltoConnect", "VeltoMacWidgets"})
        for (const auto& entry : fs::recursive_directory_iterator(velto::test::sourceDir() / folder)) {
            const auto extension = entry.path().extension();
            if (extension != ".cpp" && extension != ".h") continue;
            std::ifstream in(entry.path());
            for (std::string line; std::getline(in, line);) {
                if (line.find("Symbol(") == std::string::npos && line.find("SymbolCircle{") == std::string::npos) continue;
                for (std::sregex_iterator m(line.begin(), line.end(), literal), end; m != end; ++m)
                    out.emplace((*m)[1].str(), entry.path().filename().string());
            }
        }
    return out;
}

TEST(SymbolNames, EveryNameTheApplicationGivesIsDrawn) {
    std::map<std::string, std::string> names = namedInSources();
    ASSERT_TRUE(names.contains("chevron.right")) << "the sources weren't read";
    for (Mark mark : {Mark::filled, Mark::outline, Mark::warning}) names.emplace(markSymbol(mark), "the menu-bar mark");
    for (kit::setup::AwayKind kind : kit::setup::AwayKind::allCases) names.emplace(kind.symbol(), "the away kinds");
    for (const auto& [name, from] : names) EXPECT_TRUE(ui::screen::knowsSymbol(name)) << name << " (" << from << ")";
}

}  // namespace
}  // namespace velto::connect
