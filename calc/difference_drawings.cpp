// Not built yet: these steps fail honestly.
#include "difference_drawings.h"

#include "CL_main.h"

int UnlockAllLayers(AcDbDatabase*, AcDbObjectIdArray&) {
    FailInternal(kUnitNew, 9501);
    return 0;
}
int SetLayersLocked(const AcDbObjectIdArray&, bool) {
    FailInternal(kUnitNew, 9502);
    return 0;
}
int WriteExtentsFile(const std::string&) {
    FailInternal(kUnitNew, 9503);
    return 0;
}
int WriteDifferenceDrawings(CategoryLists&, const AcDbObjectIdArray&, const AcDbObjectIdArray&,
                            const DifferenceDrawingPaths&) {
    FailInternal(kUnitNew, 9504);
    return 0;
}
