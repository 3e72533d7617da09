/*
 * Gives the database tests scratch folders, databases read from DXF text, and entity group lists
 * turned into text that two databases can compare. readDxfText writes the text into a TempDir and
 * reads that file, so the folder has to exist while the read runs. groupList fetches a whole list
 * at once and groupsRead walks the same groups through AcDbEntityGroupReader. Both print each
 * group through writeGroup at 17 significant digits, so equal lists give equal strings and
 * differing doubles give differing strings.
 */
#include "support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace kstv::test {

// mkdtemp overwrites the trailing XXXXXX in place, so the template is copied into a writable
// buffer and given its terminating NUL.
TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kstv-db-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    dir_ = ::mkdtemp(buf.data());
}
TempDir::~TempDir() {
    // The error_code overload keeps a folder that is already gone, or only partly removable, from
    // throwing out of a destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

void writeFile(const std::string& path, const std::string& bytes) {
    // Binary mode writes each "\n" as written, so the DXF reader gets the bytes the test wrote on
    // any platform.
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::unique_ptr<AcDbDatabase> readDxfText(const TempDir& dir, const std::string& dxf,
                                          const std::string& name) {
    std::string path = dir.path(name);
    writeFile(path, dxf);
    auto db = std::make_unique<AcDbDatabase>(false, true);
    Acad::ErrorStatus es = db->readDwgFile(path.c_str());
    // EXPECT rather than ASSERT, because ASSERT cannot return a value; the caller still gets the
    // database, and its own checks fail after this.
    EXPECT_EQ(es, Acad::eOk) << db->lastErrorMessage();
    return db;
}

bool audited(const AcDbDatabase& db, const std::string& text) {
    // A plain substring test; the first matching line answers, and an empty text matches any line
    // of a non-empty log.
    for (const std::string& line : db.auditLog())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

std::string savedTwiceTheSame(AcDbDatabase& db, const TempDir& dir) {
    // Both files have fixed names, so a second call with the same folder overwrites them.
    const std::string first = dir.path("saved-once.dxf"), second = dir.path("saved-twice.dxf");
    EXPECT_EQ(db.saveAs(first.c_str()), Acad::eOk) << db.lastErrorMessage();
    // The second save comes from a fresh database read from the first file, so the comparison
    // catches anything a read-and-save cycle changes.
    AcDbDatabase back(false, true);
    EXPECT_EQ(back.readDwgFile(first.c_str()), Acad::eOk) << back.lastErrorMessage();
    EXPECT_EQ(back.saveAs(second.c_str()), Acad::eOk) << back.lastErrorMessage();
    const std::string text = readFile(first);
    EXPECT_EQ(readFile(second), text) << "a second save differs from the first";
    return text;
}

std::string wrapEntities(const std::string& entities, const std::string& version) {
    // The entities text is pasted as is, so it must end with a newline, because "0\nENDSEC"
    // follows it directly.
    return "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\n" + version +
           "\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

namespace {
std::string handleOf(const ads_name n) {
    AcDbObjectId id;
    // A name that leads to no object prints as "null", so a dangling reference gives a different
    // list from a live one.
    if (acdbGetObjectId(id, n) != Acad::eOk) return "null";
    return id.handle().toString();
}

void writeGroup(std::ostream& out, const resbuf& r) {
    out << r.restype << ": ";
    switch (acutRbKind(r.restype)) {
        case RbKind::Point:
            out << r.resval.rpoint[0] << "," << r.resval.rpoint[1] << "," << r.resval.rpoint[2];
            break;
        case RbKind::Real:
            out << r.resval.rreal;
            break;
        case RbKind::Short:
            out << r.resval.rint;
            break;
        case RbKind::Long:
            out << r.resval.rlong;
            break;
        case RbKind::Int64:
            out << r.resval.mnInt64;
            break;
        case RbKind::Name:
            // Group -1 is the entity's own name; printing "self" instead of its handle keeps it
            // the same in both databases.
            out << (r.restype == -1 ? std::string("self") : handleOf(r.resval.rlname));
            break;
        case RbKind::Binary: {
            out << "<" << r.resval.rbinary.clen << " bytes";
            static const char* digits = "0123456789ABCDEF";
            if (r.resval.rbinary.clen > 0) out << " ";
            for (short i = 0; i < r.resval.rbinary.clen; ++i) {
                // Each byte prints as two hex digits, high nibble first; for byte 165, 165 >> 4 is
                // 10, giving 'A', and 165 & 15 is 5, giving '5', so "A5".
                auto b = static_cast<unsigned char>(r.resval.rbinary.buf[i]);
                out << digits[b >> 4] << digits[b & 15];
            }
            out << ">";
            break;
        }
        default:
            out << (r.resval.rstring ? r.resval.rstring : "(null)");
            break;
    }
    out << "\n";
}
}  // namespace

std::string groupList(AcDbObjectId id, bool withXdata) {
    ads_name name;
    if (acdbGetAdsName(name, id) != Acad::eOk) return "<no name>";
    resbuf all{};
    // An application name of "*" asks acdbEntGetX for the extended data of every registered
    // application; the local array is needed because rstring is not const.
    all.restype = RTSTR;
    char star[] = "*";
    all.resval.rstring = star;
    resbuf* rb = withXdata ? acdbEntGetX(name, &all) : acdbEntGet(name);
    std::ostringstream out;
    out.precision(17);
    for (resbuf* r = rb; r; r = r->rbnext) writeGroup(out, *r);
    acutRelRb(rb);
    return out.str();
}

std::string groupsRead(AcDbObjectId id, bool withXdata) {
    ads_name name;
    if (acdbGetAdsName(name, id) != Acad::eOk) return "<no name>";
    AcDbEntityGroupReader reader(name, withXdata);
    if (!reader.valid()) return "";
    std::ostringstream out;
    out.precision(17);
    resbuf r;
    while (reader.next(r)) {
        // The reader fills one resbuf per call; a set rbnext gives a marker string that no
        // expected list can equal.
        if (r.rbnext) return "<rbnext set>";
        writeGroup(out, r);
    }
    return out.str();
}

// Entities come in the order the model-space iterator gives them; the vector is empty when model
// space cannot be opened.
std::vector<AcDbObjectId> modelSpace(AcDbDatabase& db) {
    std::vector<AcDbObjectId> ids;
    AcDbBlockTableRecord* ms = nullptr;
    if (acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForRead) != Acad::eOk) return ids;
    AcDbObjectIterator* it = nullptr;
    ms->newIterator(it);
    for (; !it->done(); it->step()) ids.push_back(it->objectId());
    delete it;
    ms->close();
    return ids;
}

}  // namespace kstv::test
