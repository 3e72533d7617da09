// A document's current view: what the display shows of model space.
#pragma once

#include "arxhost/geometry.h"

class AcDbDatabase;

namespace arxhost {

struct View {
    AcGePoint2d center{6.0, 4.5};  // in display coordinates
    double height = 9.0;
    double width = 12.0;
    AcGeVector3d direction{0, 0, 1};  // from the target towards the viewer, world
    AcGePoint3d target{0, 0, 0};
    double lensLength = 50.0;
    double twist = 0.0;
    double frontZ = 0.0;
    double backZ = 0.0;
    int mode = 0;  // bits: 1 perspective, 2 front clip, 4 back clip, 16 front clip not at eye
};

// The view the active viewport record of the drawing holds (a new drawing's default when
// it has none); written back the same way so that it is saved with the drawing.
View readActiveView(AcDbDatabase& db);
void writeActiveView(AcDbDatabase& db, const View& view);

// World <-> display coordinates of a view: display x/y lie in the view plane (twist
// applied), z along the view direction, origin at the target.
AcGePoint3d worldToDisplay(const View& view, const AcGePoint3d& p, bool displacement);
AcGePoint3d displayToWorld(const View& view, const AcGePoint3d& p, bool displacement);
// World <-> user coordinates of the drawing's current UCS ($UCSORG, $UCSXDIR, $UCSYDIR).
AcGePoint3d worldToUser(const AcDbDatabase& db, const AcGePoint3d& p, bool displacement);
AcGePoint3d userToWorld(const AcDbDatabase& db, const AcGePoint3d& p, bool displacement);
// The arbitrary-axis system of an extrusion direction (an entity's own system).
AcGePoint3d worldToExtrusion(const AcGeVector3d& normal, const AcGePoint3d& p);
AcGePoint3d extrusionToWorld(const AcGeVector3d& normal, const AcGePoint3d& p);

}  // namespace arxhost
