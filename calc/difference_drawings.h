// The difference drawings and the extents file, made from the two side databases by
// erasing and restoring entities.
#pragma once

#include <string>

#include "CL_job.h"

// Full paths of the six difference drawings.
struct DifferenceDrawingPaths {
    std::string nad, odl, och, nch, oun, nun;
};

// Unlocks every locked layer of the database and appends its id to layers.
int UnlockAllLayers(AcDbDatabase* database, AcDbObjectIdArray& layers);
int SetLayersLocked(const AcDbObjectIdArray& layers, bool locked);
int WriteExtentsFile(const std::string& path);
int WriteDifferenceDrawings(CategoryLists& lists, const AcDbObjectIdArray& oldLockedLayers,
                            const AcDbObjectIdArray& newLockedLayers,
                            const DifferenceDrawingPaths& paths);
