// The drawing's extents found from what model space draws, as a CAD program's
// ZOOM Extents finds them, recorded in the header.
#include <cmath>
#include <string>

#include "arxhost/db.h"
#include "arxhost/render.h"
#include "db/db_impl.h"

Acad::ErrorStatus AcDbDatabase::updateExt(bool) {
    arxhost::db::DbImpl& db = impl();
    // Walking a large drawing takes seconds, and a drawing is often measured again before
    // anything changed (a save after the markup, another at the end). Loaded external
    // references change on their own, so a drawing that has any is measured every time.
    if (db.xrefs.empty() && db.extentsCurrent()) return Acad::eOk;
    arxhost::render::DisplayList list;
    if (arxhost::render::walkModelSpace(this, list, {}) != Acad::eOk) return Acad::eInvalidInput;
    const arxhost::render::Extents e = list.extents();
    // Nothing drawn: the values of an empty drawing.
    double lo[3] = {1e20, 1e20, 1e20}, hi[3] = {-1e20, -1e20, -1e20};
    if (!e.empty() && std::isfinite(e.minX) && std::isfinite(e.maxX) && std::isfinite(e.minY) &&
        std::isfinite(e.maxY)) {
        lo[0] = e.minX, lo[1] = e.minY, lo[2] = 0;
        hi[0] = e.maxX, hi[1] = e.maxY, hi[2] = 0;
    }
    for (int k = 0; k < 3; ++k) {
        if (setHeaderText("$EXTMIN", arxhost::db::formatReal(lo[k]), k) != Acad::eOk ||
            setHeaderText("$EXTMAX", arxhost::db::formatReal(hi[k]), k) != Acad::eOk)
            return Acad::eInvalidInput;
    }
    db.markExtentsCurrent();
    return Acad::eOk;
}
