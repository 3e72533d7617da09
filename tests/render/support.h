// Helpers of the render tests: drawings from DXF text or fixture files, scratch files.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "arxhost/db.h"
#include "arxhost/render.h"

namespace rendertest {

std::filesystem::path testDir();
std::filesystem::path fixture(const std::string& name);
// A fresh folder for one test's output files, removed with the object.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// Reads a drawing file; fails the calling test (and returns null) when it cannot.
std::unique_ptr<AcDbDatabase> readDrawing(const std::filesystem::path& file);
// Reads a drawing given as the text of its ENTITIES section, with optional layer records,
// block definitions and further TABLE sections.
std::unique_ptr<AcDbDatabase> drawingFromEntities(const std::string& entities,
                                                  const std::string& layers = "",
                                                  const std::string& blocks = "",
                                                  const std::string& tables = "");
std::string readFile(const std::filesystem::path& file);

// The display list of a drawing's model space.
arxhost::render::DisplayList walk(AcDbDatabase* db, arxhost::render::WalkStats* stats = nullptr);

}  // namespace rendertest
