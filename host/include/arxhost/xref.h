// External references: a drawing file shown inside another drawing through a block, and
// the binding that makes such a block an ordinary part of the drawing.
//
// Overlaying reads the file into a database of its own, which the host drawing keeps with
// the external reference's block record (AcDbBlockTableRecord::xrefDatabase) until the
// reference is bound or the host drawing goes. The host drawing gets:
//  - the block record, named after the file ("KSTV_OUN" for ".../KSTV_OUN.DWG"), flagged
//    as an overlaid external reference, with the file's path; it holds no entities, the
//    pictures and plug-ins find them in the external database;
//  - the file's layers, linetypes, text styles, dimension styles and named blocks as
//    dependent records "BLOCK|NAME" (flags 16 and 32); layer 0 and the linetypes ByLayer,
//    ByBlock and Continuous are the host drawing's own;
//  - one reference to the block in model space.
//
// Binding copies the model space of the external database, as it is at that moment, into
// the block record, which becomes an ordinary block. The blocks and symbols the copies use
// come along: the dependent records become "BLOCK$0$NAME" (the first free number), or,
// when inserting, take the file's own names and yield to the host drawing's records of
// those names. Every copy gets a new handle and its references are translated. The
// external database is released afterwards.
#pragma once

#include "arxhost/acadstatus.h"
#include "arxhost/dbid.h"
#include "arxhost/geometry.h"

class AcDbDatabase;

// Overlays `path` (a DXF drawing, whatever its extension) into `hostDb`, the current
// document's database when null. `blockName` names the block; a path given there (it
// holds a "/" or "\") gives its file name without extension, and so does a null or empty
// name the file's. The reference goes to `insertPoint` scaled by `scale` and turned by
// `rotation` (radians); null means the origin, 1 and 0. It lies on the current layer.
// The ids of the new block record and of the reference come back when asked for.
// Unless `quiet`, a refusal is also printed on the command line.
// Status: eOk; eInvalidBlockName for a name a block cannot have; eDuplicateKey when the
// drawing has a block of that name; eFileNotFound, eFileAccessErr, eDxfReadAborted,
// eInvalidDwgVersion when the file cannot be read (eInvalidInput when it is the host
// drawing's own file); eNoDatabase without a database.
Acad::ErrorStatus acedXrefOverlay(const char* path, const char* blockName,
                                  AcDbObjectId* blockId = nullptr, AcDbObjectId* refId = nullptr,
                                  const AcGePoint3d* insertPoint = nullptr,
                                  const AcGeScale3d* scale = nullptr,
                                  const double* rotation = nullptr, bool quiet = true,
                                  AcDbDatabase* hostDb = nullptr, const char* password = nullptr);

// Binds the external reference named `blockName` in `hostDb` (the current document's
// database when null). `insertBind` takes the file's own symbol names instead of the
// "BLOCK$0$NAME" ones. An external reference that is not loaded (a drawing read back
// from a file) is loaded from its path first.
// Status: eOk; eKeyNotFound without such a block; eNotApplicable when the block is no
// external reference; the reading statuses of acedXrefOverlay when it cannot be loaded;
// eNoDatabase without a database.
Acad::ErrorStatus acedXrefBind(const char* blockName, bool insertBind = false, bool quiet = true,
                               AcDbDatabase* hostDb = nullptr);
