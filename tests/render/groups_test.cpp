// The walk reads objects' packed groups itself; what it reads must be the groups as the
// database stores them (in the chain form every handler was written against), and its
// number reader must give what the database's own parser gives.
#include "render/groups.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "arxhost/db.h"
#include "db/db_impl.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using arxhost::render::Group;
using arxhost::render::Groups;
using arxhost::render::readReal;

// Lets a unique_ptr release a stored chain with acutRelRb when it leaves scope.
struct ChainDeleter {
    void operator()(resbuf* rb) const noexcept { acutRelRb(rb); }
};

// NaNs equal each other whatever their bits; every other value must match bit for bit, so 0.0 and
// -0.0 count as different.
bool sameReal(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

// Compares the groups of every object of a drawing with its stored groups' chain; returns
// the number of objects compared.
std::size_t compareAllObjects(AcDbDatabase& db, const std::string& label) {
    std::size_t compared = 0;
    // Handles are probed from 1 up to four times the approximate object count plus 1000, e.g. 200
    // objects gives handles 1 to 1799; objects with larger handles are not compared.
    auto last = static_cast<std::uint64_t>(db.approxNumObjects()) * 4 + 1000;
    for (std::uint64_t h = 1; h < last; ++h) {
        AcDbObjectId id;
        // Handles with no object, or a null id, are skipped rather than counted.
        if (db.getAcDbObjectId(id, false, AcDbHandle(h)) != Acad::eOk || id.isNull()) continue;
        ads_name name;
        if (acdbGetAdsName(name, id) != Acad::eOk) continue;
        std::unique_ptr<resbuf, ChainDeleter> chain(arxhostEntGetAsStored(name));
        Groups g = Groups::of(id);
        // No stored chain for an object means Groups must read nothing for it.
        if (!chain) {
            EXPECT_TRUE(g.empty()) << label << " handle " << std::hex << h;
            continue;
        }
        // The chain starts with -1 (name), 0 (type) and 5 (handle): the walk has no use
        // for the first and the last.
        std::vector<const resbuf*> expected;
        int n = 0;
        for (const resbuf* rb = chain.get(); rb; rb = rb->rbnext, ++n)
            if (n != 0 && n != 2) expected.push_back(rb);
        const auto& items = g.items();
        EXPECT_EQ(items.size(), expected.size()) << label << " handle " << std::hex << h;
        // After the first count mismatch the rest of the drawing is abandoned, returning the count
        // so far, so one fault does not flood the log with follow-on failures.
        if (items.size() != expected.size()) return compared;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const resbuf* rb = expected[i];
            const Group& x = items[i];
            std::string where = label + " handle " + AcDbHandle(h).toString() + " group " +
                                std::to_string(i) + " code " + std::to_string(rb->restype);
            EXPECT_EQ(x.code, rb->restype) << where;
            if (x.code != rb->restype) return compared;
            // Values are compared according to the kind the group code implies; short and long
            // groups both land in x.integer.
            switch (acutRbKind(rb->restype)) {
                case RbKind::Real:
                    EXPECT_TRUE(sameReal(x.real, rb->resval.rreal)) << where;
                    break;
                case RbKind::Short:
                    EXPECT_EQ(x.integer, rb->resval.rint) << where;
                    break;
                case RbKind::Long:
                    EXPECT_EQ(x.integer, rb->resval.rlong) << where;
                    break;
                case RbKind::Point:
                    // Reads x, y and z in turn through the address of x.
                    for (int k = 0; k < 3; ++k)
                        EXPECT_TRUE(sameReal((&x.point.x)[k], rb->resval.rpoint[k])) << where;
                    break;
                case RbKind::Text:
                case RbKind::Handle:
                    // A null string in the chain is expected to read as an empty text.
                    EXPECT_EQ(x.text, rb->resval.rstring ? rb->resval.rstring : "") << where;
                    break;
                default:
                    break;  // references: the walk keeps their handle text
            }
        }
        ++compared;
    }
    return compared;
}

// The project's own fixtures always; two shared samples with many kinds of object when
// they are there, else the test says which one it missed.
TEST(Groups, EveryObjectReadsAsItsEntGetList) {
    // Every .dxf in the fixtures directory is compared; at least one object from them is required.
    std::size_t fixtureObjects = 0;
    for (const auto& e : fs::directory_iterator(rendertest::testDir() / "fixtures")) {
        if (e.path().extension() != ".dxf") continue;
        auto db = rendertest::readDrawing(e.path());
        ASSERT_TRUE(db) << e.path();
        fixtureObjects += compareAllObjects(*db, e.path().filename().string());
    }
    EXPECT_GT(fixtureObjects, 0u);
    std::size_t sampleObjects = 0;
    for (const char* sample : {"ezdxf/examples_dxf/uncommon.dxf", "libredwg/example_r12.dxf"}) {
        const fs::path f = fs::path(KSTV_SAMPLES_DIR) / sample;
        // A missing sample skips the whole rest of the test, including the final count check
        // below.
        if (!fs::exists(f)) GTEST_SKIP() << "no shared sample " << f;
        auto db = rendertest::readDrawing(f);
        ASSERT_TRUE(db) << f;
        sampleObjects += compareAllObjects(*db, f.filename().string());
    }
    // Fixture and sample objects together must exceed 500, so the comparison has covered many
    // kinds of object.
    EXPECT_GT(fixtureObjects + sampleObjects, 500u);
}

TEST(Groups, ErasedAndNullObjectsHaveNoGroups) {
    // One LINE on layer 0 from (0,0) to (1,1); the group 21 value 1 is what point(11).y checks
    // below.
    auto db = rendertest::drawingFromEntities("0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n");
    ASSERT_TRUE(db);
    // A null id must give empty groups, not a failure.
    EXPECT_TRUE(Groups::of(AcDbObjectId()).empty());
    AcDbBlockTableRecord* ms = nullptr;
    ASSERT_EQ(acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForRead), Acad::eOk);
    AcDbBlockTableRecordIterator* raw = nullptr;
    ASSERT_EQ(ms->newIterator(raw), Acad::eOk);
    // The iterator is owned so it is deleted; model space is closed once the first entity's id is
    // taken.
    std::unique_ptr<AcDbBlockTableRecordIterator> it(raw);
    AcDbObjectId line = it->objectId();
    ms->close();
    Groups g = Groups::of(line);
    ASSERT_FALSE(g.empty());
    EXPECT_EQ(g.type(), "LINE");
    EXPECT_DOUBLE_EQ(g.point(11).y, 1);
    AcDbObject* obj = nullptr;
    ASSERT_EQ(acdbOpenObject(obj, line, AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(obj->erase(), Acad::eOk);
    obj->close();
    // Reading again into the same Groups after the erase must clear what it held before.
    g.read(line);
    EXPECT_TRUE(g.empty());
    EXPECT_EQ(g.find(0), nullptr);
}

// readReal must give what the database parser gives bit for bit, malformed texts such as "-", ""
// and "12a" included: whatever parseReal returns for them is the expectation.
TEST(Groups, RealsReadAsTheDatabaseParsesThem) {
    std::vector<std::string> texts = {"0",
                                      "-0",
                                      "0.0",
                                      "1.",
                                      ".5",
                                      "-.5",
                                      "+1.5",
                                      " 2.5",
                                      "2.5 ",
                                      "2.5\r",
                                      "1e3",
                                      "1.5E-7",
                                      "-",
                                      ".",
                                      "",
                                      "1.2.3",
                                      "12a",
                                      "nan",
                                      "inf",
                                      "9007199254740993",
                                      "9007199254740992",
                                      "123456789012345678901234",
                                      "0.1",
                                      "0.30000000000000004",
                                      "12345.67890123457",
                                      "-98765.4321098765",
                                      "0.0000000000000000000001234",
                                      "1.00000000000000000000001",
                                      "179769313486231570000000000000000000000000"};
    // A fixed seed keeps the 300000 generated texts the same on every run.
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> exponent(-12, 12), mantissa(-1, 1);
    for (int i = 0; i < 100000; ++i) {
        // Magnitudes run from about 1e-12 to 1e12, with either sign.
        double v = mantissa(rng) * std::pow(10.0, exponent(rng));
        char buf[64];
        // The shortest text, and the 15 and 17 digit texts writers use.
        texts.emplace_back(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
        texts.emplace_back(
            buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, i % 17).ptr);
        std::snprintf(buf, sizeof buf, "%.17g", v);
        texts.emplace_back(buf);
    }
    for (const std::string& t : texts)
        ASSERT_TRUE(sameReal(readReal(t), arxhost::db::parseReal(t))) << "'" << t << "'";
}

}  // namespace
