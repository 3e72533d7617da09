/*
 * Builds the starting group list for objects the host makes itself. Known class names map to a
 * fixed template text that tagsFromText parses into tags. newRecordTags walks from the requested
 * class up through myParent to the nearest class with a template, so a derived class reuses that
 * ancestor's groups with its own DXF name put in group 0. A class with no template anywhere in its
 * chain gets a group 0 record type plus one 100 marker for each class between AcDbObject and
 * itself, with layer "0" after the AcDbEntity marker.
 */
#include "db/templates.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "arxhost/dbents.h"
#include "arxhost/dbsymtb.h"
#include "db/object_access.h"

namespace arxhost::db {

// Each pair is a code line read with atoi and a value line kept as it stands, empty lines
// included. Every line, the last one too, must end in '\n'. For example, "8\n0\n1\n\n" gives
// {8,"0"} and then {1,""}.
std::vector<Tag> tagsFromText(const char* text) {
    std::vector<Tag> out;
    const char* p = text;
    while (*p) {
        const char* nl = std::strchr(p, '\n');
        // atoi stops at the newline, so "100\nAcDbLine\n" reads as code 100.
        int code = std::atoi(p);
        p = nl + 1;
        nl = std::strchr(p, '\n');
        // The value is exactly the bytes before its newline, so "1\n\n" gives an empty text value
        // rather than skipping the pair.
        out.push_back({static_cast<std::int16_t>(code), std::string(p, nl)});
        p = nl + 1;
    }
    return out;
}

namespace {

// A function-local static, so the map is built once on first use. Keys are compared with
// AcRxClass::name(), and each text starts with a group 0 holding the record type, which
// newRecordTags relies on when it overwrites t[0].
const std::map<std::string, const char*>& templatesByClass() {
    static const std::map<std::string, const char*> m = {
        {"AcDbLine",
         "0\nLINE\n100\nAcDbEntity\n8\n0\n100\nAcDbLine\n10\n0.0\n20\n0.0\n30\n0.0\n"
         "11\n0.0\n21\n0.0\n31\n0.0\n"},
        {"AcDbCircle",
         "0\nCIRCLE\n100\nAcDbEntity\n8\n0\n100\nAcDbCircle\n10\n0.0\n20\n0.0\n30\n0.0\n"
         "40\n1.0\n"},
        {"AcDbArc",
         "0\nARC\n100\nAcDbEntity\n8\n0\n100\nAcDbCircle\n10\n0.0\n20\n0.0\n30\n0.0\n"
         "40\n1.0\n100\nAcDbArc\n50\n0.0\n51\n90.0\n"},
        {"AcDbText",
         "0\nTEXT\n100\nAcDbEntity\n8\n0\n100\nAcDbText\n10\n0.0\n20\n0.0\n30\n0.0\n"
         "40\n0.2\n1\n\n100\nAcDbText\n"},
        {"AcDbAttribute",
         "0\nATTRIB\n100\nAcDbEntity\n8\n0\n100\nAcDbText\n10\n0.0\n20\n0.0\n30\n0.0\n"
         "40\n0.2\n1\n\n100\nAcDbAttribute\n280\n0\n2\n\n70\n0\n"},
        {"AcDbAttributeDefinition",
         "0\nATTDEF\n100\nAcDbEntity\n8\n0\n100\nAcDbText\n10\n0.0\n20\n0.0\n30\n0.0\n"
         "40\n0.2\n1\n\n100\nAcDbAttributeDefinition\n280\n0\n3\n\n2\n\n70\n0\n"},
        {"AcDbMText",
         "0\nMTEXT\n100\nAcDbEntity\n8\n0\n100\nAcDbMText\n10\n0.0\n20\n0.0\n30\n0.0\n"
         "40\n0.2\n41\n0.0\n71\n1\n72\n5\n1\n\n"},
        {"AcDbBlockReference",
         "0\nINSERT\n100\nAcDbEntity\n8\n0\n100\nAcDbBlockReference\n2\n\n10\n0.0\n20\n0.0\n"
         "30\n0.0\n"},
        {"AcDbSequenceEnd", "0\nSEQEND\n100\nAcDbEntity\n8\n0\n"},
        {"AcDbPoint", "0\nPOINT\n100\nAcDbEntity\n8\n0\n100\nAcDbPoint\n10\n0.0\n20\n0.0\n30\n0.0\n"},
        {"AcDbBlockBegin",
         "0\nBLOCK\n100\nAcDbEntity\n8\n0\n100\nAcDbBlockBegin\n2\n\n70\n0\n10\n0.0\n20\n0.0\n"
         "30\n0.0\n3\n\n1\n\n"},
        {"AcDbBlockEnd", "0\nENDBLK\n100\nAcDbEntity\n8\n0\n100\nAcDbBlockEnd\n"},
        {"AcDbBlockTableRecord",
         "0\nBLOCK_RECORD\n100\nAcDbSymbolTableRecord\n100\nAcDbBlockTableRecord\n2\n\n"
         "70\n0\n280\n1\n281\n0\n"},
        {"AcDbLayerTableRecord",
         "0\nLAYER\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n2\n\n70\n0\n"
         "62\n7\n6\nContinuous\n370\n-3\n"},
        {"AcDbLinetypeTableRecord",
         "0\nLTYPE\n100\nAcDbSymbolTableRecord\n100\nAcDbLinetypeTableRecord\n2\n\n70\n0\n"
         "3\n\n72\n65\n73\n0\n40\n0.0\n"},
        {"AcDbTextStyleTableRecord",
         "0\nSTYLE\n100\nAcDbSymbolTableRecord\n100\nAcDbTextStyleTableRecord\n2\n\n70\n0\n"
         "40\n0.0\n41\n1.0\n50\n0.0\n71\n0\n42\n0.2\n3\ntxt\n4\n\n"},
        {"AcDbRegAppTableRecord",
         "0\nAPPID\n100\nAcDbSymbolTableRecord\n100\nAcDbRegAppTableRecord\n2\n\n70\n0\n"},
        {"AcDbDimStyleTableRecord",
         "0\nDIMSTYLE\n100\nAcDbSymbolTableRecord\n100\nAcDbDimStyleTableRecord\n2\n\n70\n0\n"},
        {"AcDbViewTableRecord",
         "0\nVIEW\n100\nAcDbSymbolTableRecord\n100\nAcDbViewTableRecord\n2\n\n70\n0\n"
         "40\n1.0\n10\n0.0\n20\n0.0\n41\n1.0\n11\n0.0\n21\n0.0\n31\n1.0\n12\n0.0\n22\n0.0\n"
         "32\n0.0\n42\n50.0\n43\n0.0\n44\n0.0\n50\n0.0\n71\n0\n281\n0\n72\n0\n"},
        {"AcDbUCSTableRecord",
         "0\nUCS\n100\nAcDbSymbolTableRecord\n100\nAcDbUCSTableRecord\n2\n\n70\n0\n"
         "10\n0.0\n20\n0.0\n30\n0.0\n11\n1.0\n21\n0.0\n31\n0.0\n12\n0.0\n22\n1.0\n32\n0.0\n"
         "79\n0\n146\n0.0\n"},
        {"AcDbViewportTableRecord",
         "0\nVPORT\n100\nAcDbSymbolTableRecord\n100\nAcDbViewportTableRecord\n2\n*Active\n70\n0\n"
         "10\n0.0\n20\n0.0\n11\n1.0\n21\n1.0\n12\n0.0\n22\n0.0\n13\n0.0\n23\n0.0\n14\n0.5\n"
         "24\n0.5\n15\n0.5\n25\n0.5\n16\n0.0\n26\n0.0\n36\n1.0\n17\n0.0\n27\n0.0\n37\n0.0\n"
         "40\n10.0\n41\n1.5\n42\n50.0\n43\n0.0\n44\n0.0\n50\n0.0\n51\n0.0\n71\n0\n72\n100\n"
         "73\n1\n74\n3\n75\n0\n76\n0\n77\n0\n78\n0\n281\n0\n65\n1\n110\n0.0\n120\n0.0\n"
         "130\n0.0\n111\n1.0\n121\n0.0\n131\n0.0\n112\n0.0\n122\n1.0\n132\n0.0\n79\n0\n"
         "146\n0.0\n"},
        {"AcDbDictionary", "0\nDICTIONARY\n100\nAcDbDictionary\n281\n1\n"},
        {"AcDbXrecord", "0\nXRECORD\n100\nAcDbXrecord\n280\n1\n"},
        {"AcDbMlineStyle",
         "0\nMLINESTYLE\n100\nAcDbMlineStyle\n2\nStandard\n70\n0\n3\n\n62\n256\n51\n90.0\n"
         "52\n90.0\n71\n2\n49\n0.5\n62\n256\n6\nBYLAYER\n49\n-0.5\n62\n256\n6\nBYLAYER\n"},
        {"AcDbPlaceHolder", "0\nACDBPLACEHOLDER\n"},
        {"AcDbLayout",
         "0\nLAYOUT\n100\nAcDbPlotSettings\n1\n\n2\nnone_device\n4\n\n6\n\n40\n0.0\n41\n0.0\n"
         "42\n0.0\n43\n0.0\n44\n0.0\n45\n0.0\n46\n0.0\n47\n0.0\n48\n0.0\n49\n0.0\n140\n0.0\n"
         "141\n0.0\n142\n1.0\n143\n1.0\n70\n688\n72\n0\n73\n0\n74\n5\n7\n\n75\n16\n76\n0\n"
         "77\n2\n78\n300\n147\n1.0\n148\n0.0\n149\n0.0\n100\nAcDbLayout\n1\n\n70\n1\n71\n0\n"
         "10\n0.0\n20\n0.0\n11\n12.0\n21\n9.0\n12\n0.0\n22\n0.0\n32\n0.0\n14\n1e+20\n24\n1e+20\n"
         "34\n1e+20\n15\n-1e+20\n25\n-1e+20\n35\n-1e+20\n146\n0.0\n13\n0.0\n23\n0.0\n33\n0.0\n"
         "16\n1.0\n26\n0.0\n36\n0.0\n17\n0.0\n27\n1.0\n37\n0.0\n76\n0\n"},
    };
    return m;
}

}  // namespace

// The first class in the chain with a template wins. For a class derived from AcDbCircle with no
// template of its own and DXF name "FOO", the circle template is used and its group 0 becomes
// "FOO".
std::vector<Tag> newRecordTags(const AcRxClass* cls) {
    auto& m = templatesByClass();
    for (const AcRxClass* c = cls; c; c = c->myParent()) {
        auto it = m.find(c->name());
        if (it != m.end()) {
            std::vector<Tag> t = tagsFromText(it->second);
            // An empty DXF name keeps the ancestor's record type, so group 0 is never set to "".
            if (c != cls && cls->dxfName()[0]) t[0].value = cls->dxfName();
            return t;
        }
    }
    // Any other class: its record type and the markers of its class chain.
    std::vector<Tag> t;
    t.push_back({0, cls->dxfName()});
    // The chain is collected from cls upward, and each class is inserted at the front. The markers
    // therefore run from the class just below AcDbObject down to cls, and AcDbObject itself gets
    // no marker.
    std::vector<const AcRxClass*> chain;
    for (const AcRxClass* c = cls; c && c != AcDbObject::desc(); c = c->myParent())
        chain.insert(chain.begin(), c);
    for (const AcRxClass* c : chain) {
        t.push_back({100, c->name()});
        // The layer group goes straight after the AcDbEntity marker, as in the templates. A class
        // deriving directly from AcDbEntity therefore gives: 0 type, 100 AcDbEntity, 8 "0", 100
        // its own name.
        if (c == AcDbEntity::desc()) t.push_back({8, "0"});
    }
    return t;
}

}  // namespace arxhost::db
