#pragma once
// Which checks need which: the tree of connections under each check that needs nothing, what stops
// when one check stops, and how many checks stand alone.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "VeltoKit/status/Check.h"

namespace velto::kit::status {

struct CheckLinks {
    std::map<std::string, Check> byName;                 // the last check of each name
    std::map<std::string, std::vector<Check>> neededBy;  // for each needed name, the checks that list it

    explicit CheckLinks(const std::vector<Check>& checks);

    // Everything that needs the name, directly or through others, nearer ones first, each name once;
    // never the named check itself.
    std::vector<Check> stopsWith(const std::string& name) const;
};

struct ConnectionRow {
    std::string id;  // the names from the top check down to this one, joined by U+001F
    Check check;
    int depth = 0;
    bool faded = false;  // its name isn't among the matching ones

    bool operator==(const ConnectionRow&) const = default;
};

// Under each check that needs nothing, is needed and leads to a match, everything that needs it, depth
// first, problems first at every level. A loop of needs is shown once around. Every way down is a row
// of its own, so a lattice of needs gives many rows.
std::vector<ConnectionRow> connections(const std::vector<Check>& checks, const std::set<std::string>& matching,
                                       const char* locale = nullptr);

// Checks that need nothing and that nothing needs.
int standingAlone(const std::vector<Check>& checks);

}  // namespace velto::kit::status
