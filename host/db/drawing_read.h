// Reading a drawing file of either kind: a DXF file as it is, a DWG file through the
// DXF its conversion gives.
#pragma once

#include <memory>
#include <string>

#include "arxhost/acadstatus.h"
#include "db/dwg_conversion.h"
#include "db/dxf_loader.h"

namespace arxhost::db {

// A drawing file looked at and, when it is a DWG drawing, being converted: made for
// every drawing before any is read, so that conversions run side by side.
class PendingRead {
  public:
    PendingRead(const char* fileName, int shareMode);
    ~PendingRead();
    PendingRead(const PendingRead&) = delete;
    PendingRead& operator=(const PendingRead&) = delete;

    // Reads the drawing into the empty database `db`; on failure db.lastError says why.
    Acad::ErrorStatus read(DbImpl& db);

  private:
    std::string path_;
    int shareMode_;
    Acad::ErrorStatus refused_ = Acad::eOk;  // set when the file is refused before reading
    std::string refusal_;
    int lockFd_ = -1;  // a DWG drawing stays locked against writers while it is converted
    std::unique_ptr<dwg::DwgConversion> conversion_;
};

}  // namespace arxhost::db
