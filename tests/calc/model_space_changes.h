// Two readings of the same drawing compared entity for entity by handle, as the
// comparison compares them: which entities differ, with the first group where their
// descriptions part, and which have no partner in the other reading.
#pragma once

#include <string>
#include <vector>

#include "arxhost/db.h"

namespace kstv::test {

struct Changes {
    int compared = 0;
    std::vector<std::string> changed;    // "handle TYPE: where"
    std::vector<std::string> unmatched;  // "handle TYPE only in the old|new drawing"
};

Changes CompareModelSpaces(AcDbDatabase& oldDb, AcDbDatabase& newDb);

// The entity's groups as the comparison sees them, one a line, followed by those of its
// vertices or attributes, each behind a line with its handle.
std::vector<std::string> Described(const AcDbObjectId& id);

}  // namespace kstv::test
