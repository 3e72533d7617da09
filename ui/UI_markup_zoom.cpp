// The zoom of a new marked-up document to the job's extents: a view record built from
// the current view's variables and the window's corners in display coordinates.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "UI_markup.h"
#include "UI_util.h"
#include "arxhost/aced.h"
#include "arxhost/db.h"

namespace {

// Failure locations of this file within the unit UI_open (400..499).
enum ZoomLocation : int {
    kLocReadVariable = 401,
    kLocTransform = 402,
    kLocSetView = 403,
};

// Bits of the VIEWMODE variable.
constexpr int kPerspective = 1, kFrontClip = 2, kBackClip = 4, kFrontClipNotAtEye = 16;

struct ViewVariables {
    ads_point viewDir{}, target{};
    double lensLength = 0, viewTwist = 0, frontZ = 0, backZ = 0;
    int viewMode = 0, tileMode = 0, cvport = 0;
};

bool ReadVariable(const char* name, resbuf& value) {
    if (acedGetVar(name, &value) != RTNORM) return false;
    if (value.restype == RTSTR) {
        std::free(value.resval.rstring);
        return false;
    }
    return true;
}

bool ReadPoint(const char* name, ads_point point) {
    resbuf value{};
    if (!ReadVariable(name, value) || value.restype != RT3DPOINT) return false;
    std::copy(value.resval.rpoint, value.resval.rpoint + 3, point);
    return true;
}

bool ReadReal(const char* name, double& number) {
    resbuf value{};
    if (!ReadVariable(name, value) || value.restype != RTREAL) return false;
    number = value.resval.rreal;
    return true;
}

bool ReadShort(const char* name, int& number) {
    resbuf value{};
    if (!ReadVariable(name, value) || value.restype != RTSHORT) return false;
    number = value.resval.rint;
    return true;
}

bool ReadViewVariables(ViewVariables& v) {
    return ReadPoint("VIEWDIR", v.viewDir) && ReadReal("LENSLENGTH", v.lensLength) &&
           ReadReal("VIEWTWIST", v.viewTwist) && ReadReal("FRONTZ", v.frontZ) &&
           ReadReal("BACKZ", v.backZ) && ReadShort("VIEWMODE", v.viewMode) &&
           ReadShort("TILEMODE", v.tileMode) && ReadShort("CVPORT", v.cvport) &&
           ReadPoint("TARGET", v.target);
}

// Transforms a point from one coordinate system (0 world, 1 user, 2 display) to another.
bool Transform(const ads_point point, short from, short to, ads_point result) {
    resbuf fromSystem{}, toSystem{};
    fromSystem.restype = RTSHORT;
    fromSystem.resval.rint = from;
    toSystem.restype = RTSHORT;
    toSystem.resval.rint = to;
    return acedTrans(point, &fromSystem, &toSystem, 0, result) == RTNORM;
}

}  // namespace

bool ZoomToWindow(const AcGePoint3d& first, const AcGePoint3d& second) {
    const ads_point lowerLeft = {std::min(first.x, second.x), std::min(first.y, second.y), 0};
    const ads_point upperRight = {std::max(first.x, second.x), std::max(first.y, second.y), 0};
    ViewVariables v;
    if (!ReadViewVariables(v)) {
        ReportInternalError(kUnitUiOpen, kLocReadVariable);
        return false;
    }
    ads_point direction, target, lowerDisplay, upperDisplay;
    if (!Transform(v.viewDir, 1, 0, direction) || !Transform(v.target, 1, 0, target) ||
        !Transform(lowerLeft, 1, 2, lowerDisplay) || !Transform(upperRight, 1, 2, upperDisplay)) {
        ReportInternalError(kUnitUiOpen, kLocTransform);
        return false;
    }
    const bool paperSpace = v.tileMode == 0 && v.cvport == 1;
    auto view = std::make_unique<AcDbViewTableRecord>();
    view->setCenterPoint(
        {(lowerDisplay[0] + upperDisplay[0]) / 2, (lowerDisplay[1] + upperDisplay[1]) / 2});
    // A drawing of one horizontal line or of one point has a window without height or
    // width, which no view can show: it is widened to a square around what is there.
    double height = std::fabs(upperDisplay[1] - lowerDisplay[1]);
    double width = std::fabs(upperDisplay[0] - lowerDisplay[0]);
    if (!(height > 0)) height = width;
    if (!(width > 0)) width = height;
    if (!(height > 0)) height = width = 1;
    view->setHeight(height);
    view->setWidth(width);
    view->setViewDirection({direction[0], direction[1], direction[2]});
    view->setLensLength(v.lensLength);
    view->setViewTwist(v.viewTwist);
    view->setPerspectiveEnabled((v.viewMode & kPerspective) != 0);
    view->setFrontClipEnabled((v.viewMode & kFrontClip) != 0);
    view->setBackClipEnabled((v.viewMode & kBackClip) != 0);
    view->setFrontClipAtEye((v.viewMode & kFrontClipNotAtEye) == 0);
    view->setIsPaperspaceView(paperSpace);
    view->setFrontClipDistance(paperSpace ? 0 : v.frontZ);
    view->setBackClipDistance(paperSpace ? 0 : v.backZ);
    view->setTarget({target[0], target[1], target[2]});
    if (acedSetCurrentView(view.get(), nullptr) != Acad::eOk) {
        ReportInternalError(kUnitUiOpen, kLocSetView);
        return false;
    }
    return true;
}
