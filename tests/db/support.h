// Helpers for the database tests: drawings from DXF text, group lists as text.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "arxhost/db.h"

namespace kstv::test {

// A folder of its own for one test, removed afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

private:
    std::filesystem::path dir_;
};

void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);

// Reads DXF text into a new database; fails the test when reading fails.
std::unique_ptr<AcDbDatabase> readDxfText(const TempDir& dir, const std::string& dxf,
                                          const std::string& name = "drawing.dxf");

// Whether a line of the drawing's audit log holds the text.
bool audited(const AcDbDatabase& db, const std::string& text);

// Saves the drawing, reads the file back and saves that again; the test fails unless both
// saves give the same bytes. Answers the text of the first save, which stays in the
// folder as "saved-once.dxf" for a test to read back.
std::string savedTwiceTheSame(AcDbDatabase& db, const TempDir& dir);

// A minimal AC1027 file around the given ENTITIES groups (and optional extra tables).
std::string wrapEntities(const std::string& entities, const std::string& version = "AC1027");

// The group list of an object as text, one group per line ("10: 1,2,0"); references are
// shown as the handle of the object they name.
std::string groupList(AcDbObjectId id, bool withXdata = true);
// The same read one group at a time (AcDbEntityGroupReader); empty for a dead name.
std::string groupsRead(AcDbObjectId id, bool withXdata = true);

// Every model-space entity by handle.
std::vector<AcDbObjectId> modelSpace(AcDbDatabase& db);

}  // namespace kstv::test
