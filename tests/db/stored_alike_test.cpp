// Two entities stored alike give the same group lists, so a comparison may take them as
// equal without reading them; whatever could make the lists differ (a value, the handle,
// a reference that leads nowhere in one drawing) or a value that might not equal itself
// makes them not alike.
#include <gtest/gtest.h>

#include <string>

#include "arxhost/dbentget.h"
#include "support.h"

using namespace kstv::test;

namespace {

const char* kLine = "0\nLINE\n5\nA0\n8\n0\n10\n1.5\n20\n2\n30\n0\n11\n4\n21\n6\n31\n0\n";
// FFF0 exists only where the case puts it.
const char* kPoint = "0\nPOINT\n5\nFFF0\n8\n0\n10\n0\n20\n0\n30\n0\n";

struct Case {
    const char* name;
    std::string oldEntities, newEntities;
    const char* oldHandle;
    const char* newHandle;
    bool alike;
};

AcDbObjectId ByHandle(AcDbDatabase& db, const char* handle) {
    AcDbObjectId id;
    db.getAcDbObjectId(id, false, AcDbHandle(handle));
    return id;
}

bool Alike(AcDbObjectId a, AcDbObjectId b, bool (*comparable)(int) = nullptr) {
    ads_name x, y;
    if (acdbGetAdsName(x, a) != Acad::eOk || acdbGetAdsName(y, b) != Acad::eOk) return false;
    return arxhostEntitiesStoredAlike(x, y, comparable);
}

TEST(StoredAlike, OnlyWhereTheGroupListsAreSurelyTheSame) {
    const std::string referringLine =
        "0\nLINE\n5\nA1\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n340\nFFF0\n";
    const Case cases[] = {
        {"the same line", kLine, kLine, "A0", "A0", true},
        {"the same line after other entities", kLine, std::string(kPoint) + kLine, "A0", "A0",
         true},
        {"a coordinate moved", kLine,
         "0\nLINE\n5\nA0\n8\n0\n10\n1.5\n20\n2\n30\n0\n11\n4\n21\n7\n31\n0\n", "A0", "A0", false},
        {"another handle", kLine,
         "0\nLINE\n5\nA2\n8\n0\n10\n1.5\n20\n2\n30\n0\n11\n4\n21\n6\n31\n0\n", "A0", "A2", false},
        {"a reference that leads somewhere in both", std::string(kPoint) + referringLine,
         std::string(kPoint) + referringLine, "A1", "A1", true},
        {"a reference that leads nowhere in the new drawing", std::string(kPoint) + referringLine,
         referringLine, "A1", "A1", false},
        {"a real with an exponent",
         "0\nLINE\n5\nA0\n8\n0\n10\n1e300\n20\n2\n30\n0\n11\n4\n21\n6\n31\n0\n",
         "0\nLINE\n5\nA0\n8\n0\n10\n1e300\n20\n2\n30\n0\n11\n4\n21\n6\n31\n0\n", "A0", "A0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        auto oldDb = readDxfText(dir, wrapEntities(c.oldEntities), "old.dxf");
        auto newDb = readDxfText(dir, wrapEntities(c.newEntities), "new.dxf");
        AcDbObjectId a = ByHandle(*oldDb, c.oldHandle), b = ByHandle(*newDb, c.newHandle);
        ASSERT_FALSE(a.isNull());
        ASSERT_FALSE(b.isNull());
        EXPECT_EQ(Alike(a, b), c.alike);
        // Alike promises the lists a reader would see, references shown by their targets.
        if (Alike(a, b)) {
            EXPECT_EQ(groupList(a), groupList(b));
        }
    }
}

TEST(StoredAlike, TheCallerMayRefuseACodeAndAnErasedEntityIsNeverAlike) {
    TempDir dir;
    auto oldDb = readDxfText(dir, wrapEntities(kLine), "old.dxf");
    auto newDb = readDxfText(dir, wrapEntities(kLine), "new.dxf");
    AcDbObjectId a = ByHandle(*oldDb, "A0"), b = ByHandle(*newDb, "A0");
    EXPECT_TRUE(Alike(a, b, [](int code) { return code != 99; }));
    EXPECT_FALSE(Alike(a, b, [](int code) { return code != 8; }));

    AcDbEntity* line = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(line, b, AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(line->erase(), Acad::eOk);
    line->close();
    EXPECT_FALSE(Alike(a, b));
}

}  // namespace
