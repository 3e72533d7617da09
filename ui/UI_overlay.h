// Overlaying a drawing file into the current document as an external reference and
// recolouring everything inside it to one colour index; the lock state of its layers.
#pragma once

#include <string>

#include "arxhost/db.h"

// Bind messages shared by the detailed and the basic comparison.
inline constexpr int kBindStatusCustomEntities = 303;
inline constexpr const char* kBindCustomEntitiesMessage =
    "Bind command failed due to problems with Custom Entities\n(also known as proxies or "
    "zombies). Possible solutions:\n1) Make sure the ARX for the Custom Entities can be "
    "found.\n2) Make a copy of your drawings without the Custom Entities\n   and compare "
    "these.\n3) Inspect the Temporary Drawings and Reports (these are okay) instead\n   of the "
    "Result drawings shown in Acad (these are probably corrupted).";
inline constexpr const char* kBindUnknownMessage = "Bind command failed due to unknown reasons.";

// Overlays `filePath` into the current document's database under `blockName` (the host
// names the block after the file's base name) and colours it with colorIndex (1..255).
// A file the host refuses gives "Could not open xref <path>" once. Cancel pressed
// before the colouring leaves the overlay in its own colours and answers true.
bool OverlayAndColor(const std::string& filePath, const std::string& blockName, int colorIndex);

// Gives the current document the line-type scales (LTSCALE, CELTSCALE, PSLTSCALE) of the
// drawing overlaid as `blockName`, so that its dashed lines look as they do there.
bool TakeLinetypeScales(const std::string& blockName);

// Colours every block definition and multiline style of an overlaid database, with its
// locked layers unlocked for the time of it (steps after the overlay itself).
bool ColorOverlaidDatabase(AcDbDatabase* database, int colorIndex);

// Unlocks every locked layer of the database and appends its id to `unlocked`.
bool UnlockLayers(AcDbDatabase* database, AcDbObjectIdArray& unlocked);
// Sets the locked state of every listed layer.
bool LockLayers(const AcDbObjectIdArray& layers, bool locked);
// Locks again what UnlockLayers finds locked: used after all overlays of a document.
bool RelockLayers(AcDbDatabase* database);

// Removes every inline colour code ("\C" up to and including the next ";") from
// multiline text contents; a "\C" with no ";" after it loses only its two characters.
std::string RemoveInlineColorCodes(std::string contents);
