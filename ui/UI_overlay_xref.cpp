// One difference drawing brought into the current document as an overlaid external
// reference and coloured in its category's colour.
#include "UI_overlay.h"
#include "UI_util.h"

// The host offers no external references yet: every overlay is refused as the host
// would refuse a file it cannot read.
bool OverlayAndColor(const std::string& filePath, const std::string&, int) {
    ReportOnce("Could not open xref " + filePath);
    return false;
}
