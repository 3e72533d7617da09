// The job's extents file KSTV_EXT.DAT: the two corners of what both drawings draw.
#pragma once

#include <string>

#include "arxhost/geometry.h"

// The two corners of the file (48 bytes: two records of three little-endian doubles);
// false when it cannot be opened or read whole.
bool ReadExtentsFile(const std::string& path, AcGePoint3d& first, AcGePoint3d& second);
