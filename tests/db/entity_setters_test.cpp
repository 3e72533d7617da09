// The database's own setters edit an entity's groups: each replaces the group it sets
// wherever the file put it, so that no reader finds two values of one property; the
// multileader's and the gradient's colours are set in their own groups.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "db/db_impl.h"
#include "support.h"

using namespace kstv::test;
using arxhost::db::Tag;

namespace {

// The main groups (before extended data) of an entity as the database holds them.
std::vector<Tag> mainGroups(AcDbObjectId id) {
    // mainGroups opens the object for read and copies its tags only up to xdataStart(), so groups
    // in the extended data are not counted. It closes the object before returning, so the caller
    // may open it again. If the open fails, the EXPECT records the failure and the result is
    // empty.
    AcDbObject* o = nullptr;
    EXPECT_EQ(acdbOpenObject(o, id, AcDb::kForRead), Acad::eOk);
    if (!o) return {};
    const auto& t = o->tags();
    std::vector<Tag> out(t.tags.begin(), t.tags.begin() + t.xdataStart());
    o->close();
    return out;
}

// valuesOf keeps the values in file order, duplicates included. A test can therefore see that a
// setter left exactly one group rather than adding a second.
std::vector<std::string> valuesOf(const std::vector<Tag>& groups, int code) {
    std::vector<std::string> out;
    for (const Tag& g : groups)
        if (g.code == code) out.push_back(g.value);
    return out;
}

// The subclass marker a group lies under ("" before any).
std::string markerOf(const std::vector<Tag>& groups, int code) {
    // markerOf remembers the most recent 100 value and returns it at the first group with the
    // given code. It returns "" if that group comes before any marker, and "?" if the code never
    // appears, so an absent group fails the "AcDbEntity" check.
    std::string marker;
    for (const Tag& g : groups) {
        if (g.code == 100) marker = g.value;
        if (g.code == code) return marker;
    }
    return "?";
}

// If model space is empty, the EXPECT fails and a null id is returned, so the caller's open then
// fails its own assert.
AcDbObjectId onlyEntity(AcDbDatabase& db) {
    std::vector<AcDbObjectId> ids = modelSpace(db);
    EXPECT_EQ(ids.size(), 1u);
    return ids.empty() ? AcDbObjectId() : ids.front();
}

// before is the value written into the file, after is the only value the group may hold once set
// has run, and code is the group both are compared in.
struct Setter {
    const char* name;
    int code;
    const char* before;
    const char* after;
    std::function<Acad::ErrorStatus(AcDbEntity*)> set;
};

// entityMarker is false only for the record that has no markers. There markerOf would return "" or
// "?", so the test checks the marker only when this flag is set.
struct Placement {
    const char* name;
    // The line record with {G} where the group stands (written "CODE\nVALUE\n").
    const char* record;
    bool entityMarker;
};

}  // namespace

TEST(EntitySetters, ReplaceTheGroupWhereverTheFilePutIt) {
    const Setter setters[] = {
        {"colour", 62, "1", "5", [](AcDbEntity* e) { return e->setColorIndex(5); }},
        {"layer", 8, "OLD", "0", [](AcDbEntity* e) { return e->setLayer("0"); }},
        {"linetype", 6, "DASHED", "BYBLOCK",
         [](AcDbEntity* e) { return e->setLinetype("BYBLOCK"); }},
        {"visibility", 60, "0", "1", [](AcDbEntity* e) { return e->setVisibility(false); }},
    };
    // These are the line's own points. They replace {L} and so always follow any {G} and both
    // markers.
    const char* line = "10\n0\n20\n0\n30\n0\n11\n4\n21\n0\n31\n0\n";
    const Placement placements[] = {
        {"under the entity's marker", "100\nAcDbEntity\n{G}100\nAcDbLine\n{L}", true},
        {"after the line's marker", "100\nAcDbEntity\n100\nAcDbLine\n{G}{L}", true},
        {"in both places", "100\nAcDbEntity\n{G}100\nAcDbLine\n{G}{L}", true},
        {"before any marker", "{G}100\nAcDbEntity\n100\nAcDbLine\n{L}", true},
        {"in a record without markers", "{G}{L}", false},
        {"nowhere", "100\nAcDbEntity\n100\nAcDbLine\n{L}", true},
    };
    // Every setter meets every placement, giving 4 × 6 = 24 drawings, each read into a fresh
    // directory.
    for (const Setter& s : setters) {
        for (const Placement& p : placements) {
            SCOPED_TRACE(std::string(s.name) + " " + p.name);
            std::string record = p.record;
            // Every {G} is replaced, so "in both places" writes the group twice with the same
            // value. The setter must leave a single group, and "nowhere" leaves the record without
            // the group at all.
            const std::string group = std::to_string(s.code) + "\n" + s.before + "\n";
            for (std::size_t at; (at = record.find("{G}")) != std::string::npos;)
                record.replace(at, 3, group);
            // Each placement holds exactly one {L}, so a single replace is enough.
            record.replace(record.find("{L}"), 3, line);
            TempDir dir;
            // The record gives the line handle 30. The test finds it through model space rather
            // than by handle.
            auto db = readDxfText(dir, wrapEntities("0\nLINE\n5\n30\n" + record));
            AcDbObjectId id = onlyEntity(*db);
            AcDbEntity* e = nullptr;
            ASSERT_EQ(acdbOpenAcDbEntity(e, id, AcDb::kForWrite), Acad::eOk);
            EXPECT_EQ(s.set(e), Acad::eOk);
            e->close();
            std::vector<Tag> groups = mainGroups(id);
            // Exactly one value, the new one, must remain. For example, colour "in both places"
            // has 62 1 twice in the file and must end with a single 62 of "5".
            EXPECT_EQ(valuesOf(groups, s.code), std::vector<std::string>{s.after});
            // Even for "nowhere" the group must appear, and it must lie under AcDbEntity. A setter
            // that appends the group after the line's marker fails here.
            if (p.entityMarker) {
                EXPECT_EQ(markerOf(groups, s.code), "AcDbEntity");
            }
        }
    }
}

// The 62 under AcDbWritersOwn stays 9 while the AcDbEntity colour becomes 3. The values keep their
// file order, entity colour first.
TEST(EntitySetters, LeaveAGroupOfASubclassTheHostDoesNotKnow) {
    // A writer's own subclass may use the code for something else.
    TempDir dir;
    auto db = readDxfText(dir, wrapEntities("0\nLINE\n5\n30\n100\nAcDbEntity\n8\n0\n62\n1\n"
                                            "100\nAcDbLine\n10\n0\n20\n0\n30\n0\n11\n4\n21\n0\n"
                                            "31\n0\n100\nAcDbWritersOwn\n62\n9\n"));
    AcDbObjectId id = onlyEntity(*db);
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(e, id, AcDb::kForWrite), Acad::eOk);
    EXPECT_EQ(e->setColorIndex(3), Acad::eOk);
    e->close();
    EXPECT_EQ(valuesOf(mainGroups(id), 62), (std::vector<std::string>{"3", "9"}));
}

TEST(EntitySetters, SetAMultileadersLineColourInItsOwnGroup) {
    // The context data holds the drawn leader: its group 91 is a line's index, its 92 a
    // line's own colour; the leader line colour is the 91 after the context data.
    TempDir dir;
    const std::string ownColour = "-1023410174";  // 0xC3000002, index 2
    auto db = readDxfText(
        dir, wrapEntities("0\nMULTILEADER\n5\n30\n100\nAcDbEntity\n8\n0\n100\nAcDbMLeader\n"
                          "270\n2\n300\nCONTEXT_DATA{\n40\n1\n302\nLEADER{\n"
                          "304\nLEADER_LINE{\n10\n0\n20\n0\n30\n0\n91\n0\n92\n" +
                          ownColour +
                          "\n305\n}\n304\nLEADER_LINE{\n10\n1\n20\n1\n30\n0\n91\n1\n"
                          "92\n-1056964608\n305\n}\n303\n}\n301\n}\n"
                          "340\n0\n90\n0\n170\n1\n91\n-1056964608\n341\n0\n171\n-2\n"));
    AcDbObjectId id = onlyEntity(*db);
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(e, id, AcDb::kForWrite), Acad::eOk);
    AcCmColor red;
    red.setColorIndex(1);
    // The entity read from a MULTILEADER record is used through AcDbMLeader, and the new leader
    // line colour is index 1.
    EXPECT_EQ(AcDbMLeader::cast(e)->setLeaderLineColor(red), Acad::eOk);
    e->close();
    // 0xC3000001 read as a signed 32-bit value is negative, which is the form in which the file
    // writes these colours. to_string gives "-1023410175", one below the ownColour written into
    // the file.
    const std::string redValue = std::to_string(static_cast<std::int32_t>(0xC3000001u));
    // The lines keep their indexes; the line with a colour of its own takes the new one,
    // the line that follows the leader's colour (by block) still does.
    EXPECT_EQ(valuesOf(mainGroups(id), 91), (std::vector<std::string>{"0", "1", redValue}));
    // The first 92, the line's own colour, becomes redValue, while the second line's 92 keeps its
    // file value.
    EXPECT_EQ(valuesOf(mainGroups(id), 92), (std::vector<std::string>{redValue, "-1056964608"}));
}

// The gradient's two colours are two 63/421 pairs after 463 positions. In the file they are 63 5
// with 421 255, and 63 1 with 421 16711680. The 62 under AcDbEntity is a separate group.
TEST(EntitySetters, SetBothColoursOfAGradient) {
    TempDir dir;
    auto db = readDxfText(
        dir, wrapEntities("0\nHATCH\n5\n30\n100\nAcDbEntity\n8\n0\n62\n7\n100\nAcDbHatch\n"
                          "10\n0\n20\n0\n30\n0\n210\n0\n220\n0\n230\n1\n2\nSOLID\n70\n1\n71\n0\n"
                          "91\n1\n92\n3\n72\n0\n73\n1\n93\n3\n10\n0\n20\n0\n10\n4\n20\n0\n10\n4\n"
                          "20\n4\n97\n0\n75\n0\n76\n1\n98\n0\n450\n1\n451\n0\n460\n0\n461\n0\n"
                          "452\n0\n462\n1\n453\n2\n463\n0\n63\n5\n421\n255\n463\n1\n63\n1\n"
                          "421\n16711680\n470\nLINEAR\n"));
    AcDbObjectId id = onlyEntity(*db);
    AcDbEntity* e = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(e, id, AcDb::kForWrite), Acad::eOk);
    auto* hatch = AcDbHatch::cast(e);
    ASSERT_TRUE(hatch && hatch->isGradient());
    AcCmColor green;
    green.setColorIndex(3);
    // Two stops, at 0 and 1, match the two colours written in the file.
    const AcCmColor colours[2] = {green, green};
    const float places[2] = {0.0f, 1.0f};
    EXPECT_EQ(hatch->setGradientColors(2, colours, places), Acad::eOk);
    e->close();
    std::vector<Tag> groups = mainGroups(id);
    // Both pairs take the new colour, and neither is duplicated or dropped. The gradient name 470
    // stays a single group after the setter.
    EXPECT_EQ(valuesOf(groups, 63), (std::vector<std::string>{"3", "3"}));
    EXPECT_EQ(valuesOf(groups, 421), (std::vector<std::string>{"65280", "65280"}));
    EXPECT_EQ(valuesOf(groups, 470), std::vector<std::string>{"LINEAR"});
}

TEST(EntitySetters, SetAColourInTheStoredGroupsAsInTheGroupList) {
    // An entity opened for write is recoloured in its stored groups until something is
    // written through its group list; both ways must give the same groups.
    const char* line = "100\nAcDbLine\n10\n0\n20\n0\n30\n0\n11\n4\n21\n0\n31\n0\n";
    // The cases place a 62 where setColorIndex has to choose: before the marker, inside an
    // application's braces, after an embedded-object marker, under an unknown subclass, or as a
    // value in extended data.
    const struct {
        const char* name;
        std::string record;
    } cases[] = {
        {"no colour", std::string("100\nAcDbEntity\n8\n0\n") + line},
        {"true colour and its name",
         std::string("100\nAcDbEntity\n8\n0\n62\n1\n420\n255\n430\nBOOK$RED\n") + line},
        {"the colour before the marker and under it",
         std::string("62\n2\n100\nAcDbEntity\n8\n0\n62\n3\n") + line},
        {"no markers", "8\n0\n62\n2\n420\n65280\n10\n0\n20\n0\n30\n0\n11\n4\n21\n0\n31\n0\n"},
        {"the same colour already", std::string("100\nAcDbEntity\n8\n0\n62\n5\n") + line},
        {"an application's group in braces",
         std::string("102\n{APP\n62\n4\n102\n}\n100\nAcDbEntity\n8\n0\n") + line},
        {"an embedded object",
         std::string("100\nAcDbEntity\n8\n0\n") + line + "101\nEmbedded Object\n62\n4\n"},
        {"a subclass the host does not know",
         std::string("100\nAcDbEntity\n8\n0\n") + line + "100\nAcDbWritersOwn\n62\n9\n"},
        {"extended data",
         std::string("100\nAcDbEntity\n8\n0\n") + line + "1001\nACAD\n1000\nnote\n1070\n62\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string lists[2];
        // On the first pass the stored groups are recoloured directly. On the second pass
        // mutableTags() is called first, so the same edit goes through the other path.
        for (int unpacked = 0; unpacked < 2; ++unpacked) {
            TempDir dir;
            auto db = readDxfText(dir, wrapEntities("0\nLINE\n5\n30\n" + c.record));
            AcDbObjectId id = onlyEntity(*db);
            AcDbEntity* e = nullptr;
            ASSERT_EQ(acdbOpenAcDbEntity(e, id, AcDb::kForWrite), Acad::eOk);
            // The result of mutableTags() is discarded; the pass relies only on the call being
            // made before the setter.
            if (unpacked) e->mutableTags();
            EXPECT_EQ(e->setColorIndex(5), Acad::eOk);
            e->close();
            lists[unpacked] = groupList(id);
        }
        // Both paths must give identical lists for every case. At least one "62: 5" must also
        // appear, so a setter that skipped the colour entirely fails even if both paths agree.
        EXPECT_EQ(lists[0], lists[1]);
        EXPECT_NE(lists[0].find("62: 5"), std::string::npos) << lists[0];
    }
}
