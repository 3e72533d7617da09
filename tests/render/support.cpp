/*
 * Builds the drawings and files the render tests work on. drawingFromEntities wraps the caller's
 * DXF group text in a header naming AC1015, a TABLES section with layer 0 plus any extra layers
 * and tables, a BLOCKS section and an ENTITIES section. It writes the text into a ScratchDir and
 * reads it back through readDrawing, so a failed read fails the calling test and yields null. walk
 * runs walkModelSpace with default options and expects eOk. ScratchDir owns a folder made by
 * mkdtemp and removes it, contents and all, when destroyed.
 */
#include "support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace rendertest {

namespace fs = std::filesystem;

fs::path testDir() { return KSTV_RENDER_TESTDIR; }
fs::path fixture(const std::string& name) { return testDir() / "fixtures" / name; }

ScratchDir::ScratchDir() {
    std::string tmpl = (fs::temp_directory_path() / "kstv_render_XXXXXX").string();
    // If mkdtemp fails, path_ stays empty: the destructor then removes nothing, and operator/
    // yields a bare relative name.
    if (char* p = mkdtemp(tmpl.data())) path_ = p;
}
ScratchDir::~ScratchDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    if (!path_.empty()) fs::remove_all(path_, ec);
}

std::unique_ptr<AcDbDatabase> readDrawing(const fs::path& file) {
    auto db = std::make_unique<AcDbDatabase>(false, true);
    Acad::ErrorStatus es = db->readDwgFile(file.c_str());
    EXPECT_EQ(es, Acad::eOk) << file << ": " << db->lastErrorMessage();
    if (es != Acad::eOk) return nullptr;
    return db;
}

std::unique_ptr<AcDbDatabase> drawingFromEntities(const std::string& entities,
                                                  const std::string& layers,
                                                  const std::string& blocks,
                                                  const std::string& tables) {
    std::string text = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n";
    // Layer 0 is always written first, with colour 7 and CONTINUOUS; extra layer records follow in
    // the same LAYER table, and further TABLE sections come after its ENDTAB.
    text +=
        "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n1\n"
        "0\nLAYER\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n2\n0\n70\n0\n62\n7\n"
        "6\nCONTINUOUS\n" +
        layers + "0\nENDTAB\n" + tables + "0\nENDSEC\n";
    text += "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n";
    text += "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
    ScratchDir dir;
    fs::path file = dir / "drawing.dxf";
    // The temporary stream closes at the end of this statement, so the text is flushed before
    // readDrawing opens the file.
    std::ofstream(file) << text;
    // The file lasts only until dir is destroyed when this returns.
    return readDrawing(file);
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

arxhost::render::DisplayList walk(AcDbDatabase* db, arxhost::render::WalkStats* stats) {
    arxhost::render::DisplayList list;
    EXPECT_EQ(arxhost::render::walkModelSpace(db, list, {}, stats), Acad::eOk);
    return list;
}

}  // namespace rendertest
