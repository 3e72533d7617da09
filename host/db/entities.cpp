// Typed accessors of the entity classes, over their groups.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "arxhost/color_index.h"
#include "arxhost/dbentget.h"
#include "arxhost/dbents.h"
#include "arxhost/dbsymtb.h"
#include "db/db_impl.h"
#include "db/object_access.h"

using namespace arxhost::db;

namespace {
// Degrees per radian, about 57.2958. Arc and reference angles are stored in degrees and handed out
// in radians: a stored 90 is divided by this to give 1.5708, and setters multiply back before
// writing.
constexpr double kDegrees = 180.0 / 3.14159265358979323846;

// Ids of the stub's children in stored order, leaving out any child whose class derives from the
// sequence end. Empty when the object has no stub or no child list. The vertex and attribute
// iterators below are built on it.
std::vector<AcDbObjectId> childIds(const AcDbObject* o) {
    std::vector<AcDbObjectId> ids;
    if (o->stub() && o->stub()->children)
        for (ObjStub* c : *o->stub()->children)
            if (!c->cls->isDerivedFrom(AcDbSequenceEnd::desc())) ids.emplace_back(c);
    return ids;
}
}  // namespace

AcDbLine::AcDbLine() = default;
// Each point goes through its setter, so the setters' rules apply. Their statuses are not returned
// from a constructor.
AcDbLine::AcDbLine(const AcGePoint3d& start, const AcGePoint3d& end) {
    setStartPoint(start);
    setEndPoint(end);
}
// The third argument limits the search to the groups of the named subclass section. The same code
// 10 occurs in other sections of the same record.
AcGePoint3d AcDbLine::startPoint() const { return getPoint(10, {}, "AcDbLine"); }
AcGePoint3d AcDbLine::endPoint() const { return getPoint(11, {}, "AcDbLine"); }
Acad::ErrorStatus AcDbLine::setStartPoint(const AcGePoint3d& p) { return setPoint(10, p, "AcDbLine"); }
Acad::ErrorStatus AcDbLine::setEndPoint(const AcGePoint3d& p) { return setPoint(11, p, "AcDbLine"); }

AcDbCircle::AcDbCircle() = default;
// The normal vector is accepted but never stored, so only the centre and the radius end up in the
// groups.
AcDbCircle::AcDbCircle(const AcGePoint3d& center, const AcGeVector3d&, double radius) {
    setCenter(center);
    setRadius(radius);
}
AcGePoint3d AcDbCircle::center() const { return getPoint(10, {}, "AcDbCircle"); }
double AcDbCircle::radius() const { return getReal(40, 0, "AcDbCircle"); }
Acad::ErrorStatus AcDbCircle::setCenter(const AcGePoint3d& p) { return setPoint(10, p, "AcDbCircle"); }
Acad::ErrorStatus AcDbCircle::setRadius(double r) { return setReal(40, r, "AcDbCircle"); }

AcDbArc::AcDbArc() = default;
// An arc record carries the circle's subclass section before its own. Centre and radius are
// therefore read and written under "AcDbCircle", and only the angles under "AcDbArc".
AcGePoint3d AcDbArc::center() const { return getPoint(10, {}, "AcDbCircle"); }
double AcDbArc::radius() const { return getReal(40, 0, "AcDbCircle"); }
// A stored 180 comes back as pi.
double AcDbArc::startAngle() const { return getReal(50, 0, "AcDbArc") / kDegrees; }
double AcDbArc::endAngle() const { return getReal(51, 0, "AcDbArc") / kDegrees; }
Acad::ErrorStatus AcDbArc::setCenter(const AcGePoint3d& p) { return setPoint(10, p, "AcDbCircle"); }
Acad::ErrorStatus AcDbArc::setRadius(double r) { return setReal(40, r, "AcDbCircle"); }
Acad::ErrorStatus AcDbArc::setStartAngle(double radians) {
    return setReal(50, radians * kDegrees, "AcDbArc");
}
Acad::ErrorStatus AcDbArc::setEndAngle(double radians) {
    return setReal(51, radians * kDegrees, "AcDbArc");
}

// Counts every group 10 in the whole group list, not only those under the AcDbPolyline marker.
// Each one is taken as one vertex.
unsigned int AcDbPolyline::numVerts() const {
    unsigned n = 0;
    for (const Tag& t : tags().tags)
        if (t.code == 10) ++n;
    return n;
}
// Rejects indices at or past the count before reading. The fourth argument picks which occurrence
// of group 10 is read. Only x and y are handed out and z is dropped.
Acad::ErrorStatus AcDbPolyline::getPointAt(unsigned int index, AcGePoint2d& pt) const {
    if (index >= numVerts()) return Acad::eInvalidIndex;
    AcGePoint3d p = getPoint(10, {}, "AcDbPolyline", static_cast<int>(index));
    pt = {p.x, p.y};
    return Acad::eOk;
}
// Bit 1 of group 70 is the closed flag; a missing group reads as 0, which means open.
bool AcDbPolyline::isClosed() const { return getInt(70, 0, "AcDbPolyline") & 1; }

// Each call returns a freshly allocated iterator over the current children, without sequence ends.
// No other reference to it is kept, so the caller must delete it.
AcDbObjectIterator* AcDb2dPolyline::vertexIterator() const { return new AcDbObjectIterator(childIds(this)); }
AcDbObjectIterator* AcDb3dPolyline::vertexIterator() const { return new AcDbObjectIterator(childIds(this)); }
AcDbObjectIterator* AcDbPolyFaceMesh::vertexIterator() const { return new AcDbObjectIterator(childIds(this)); }
AcDbObjectIterator* AcDbPolygonMesh::vertexIterator() const { return new AcDbObjectIterator(childIds(this)); }
AcGePoint3d AcDbVertex::position() const { return getPoint(10); }

AcDbText::AcDbText() = default;
// Height is written only when positive, and rotation only when nonzero, so other values leave
// those groups untouched. The style is stored by its record name in group 7, and only for a
// non-null id that has a database.
AcDbText::AcDbText(const AcGePoint3d& position, const char* text, AcDbObjectId style,
                   double height, double rotation) {
    setPosition(position);
    setTextString(text);
    if (height > 0) setHeight(height);
    if (rotation != 0) setReal(50, rotation * kDegrees, "AcDbText");
    if (!style.isNull() && style.database())
        setText(7, style.database()->impl().recordName(style.stub()), "AcDbText");
}
AcGePoint3d AcDbText::position() const { return getPoint(10, {}, "AcDbText"); }
std::string AcDbText::textString() const { return getText(1, "", "AcDbText"); }
Acad::ErrorStatus AcDbText::setTextString(const char* text) { return setText(1, text ? text : "", "AcDbText"); }
double AcDbText::height() const { return getReal(40, 0, "AcDbText"); }
Acad::ErrorStatus AcDbText::setHeight(double h) { return setReal(40, h, "AcDbText"); }
Acad::ErrorStatus AcDbText::setPosition(const AcGePoint3d& p) { return setPoint(10, p, "AcDbText"); }
std::string AcDbAttribute::tag() const { return getText(2, "", "AcDbAttribute"); }
std::string AcDbAttributeDefinition::tag() const { return getText(2, "", "AcDbAttributeDefinition"); }
std::string AcDbAttributeDefinition::prompt() const { return getText(3, "", "AcDbAttributeDefinition"); }

AcDbMText::AcDbMText() = default;
// Builds the text from the last AcDbMText marker up to the section end, or to the end of the list
// when there is no section end. All group 3 pieces come first, in order, and then the first group
// 1 is appended. Pieces 3 "abc", 3 "def" and 1 "g" give "abcdefg".
std::string AcDbMText::contents() const {
    std::string s;
    const auto& t = tags().tags;
    int end = tags().sectionEnd("AcDbMText");
    int begin = 0;
    for (int i = 0; i < static_cast<int>(t.size()); ++i)
        if (t[static_cast<std::size_t>(i)].code == 100 && t[static_cast<std::size_t>(i)].value == "AcDbMText") begin = i;
    if (end < 0) end = static_cast<int>(t.size());
    for (int i = begin; i < end; ++i) {
        const Tag& g = t[static_cast<std::size_t>(i)];
        if (g.code == 3) s += g.value;
    }
    for (int i = begin; i < end; ++i) {
        const Tag& g = t[static_cast<std::size_t>(i)];
        if (g.code == 1) {
            s += g.value;
            break;
        }
    }
    return s;
}
// Needs the object open for write. A null text is stored as an empty one, which gives a single
// group 1 "".
Acad::ErrorStatus AcDbMText::setContents(const char* text) {
    if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
    std::string s = text ? text : "";
    TagBuffer& b = mutableTags();
    // Drop the old pieces, then write 250-byte pieces (3) and the last one (1) where the
    // text was, split only between UTF-8 characters.
    std::size_t at = b.tags.size();
    // Every group 1 or 3 before the extended data is dropped. `at` records where the first dropped
    // group was, counted in the kept list. If there was no piece, the new pieces go at the end of
    // the main groups, just before any extended data.
    std::vector<Tag> kept;
    for (std::size_t i = 0; i < b.tags.size(); ++i) {
        const Tag& g = b.tags[i];
        bool piece = (g.code == 1 || g.code == 3) && static_cast<int>(i) < b.xdataStart();
        if (piece) {
            if (at == b.tags.size()) at = kept.size();
            continue;
        }
        kept.push_back(g);
    }
    if (at == b.tags.size()) at = std::min(kept.size(), static_cast<std::size_t>(TagBuffer{kept}.xdataStart()));
    std::vector<Tag> pieces;
    std::size_t pos = 0;
    // Full pieces are cut only while more than 250 bytes remain, so a text of exactly 250 bytes
    // becomes a single group 1. A 600-byte ASCII text becomes 3(250), 3(250) and 1(100). The cut
    // backs off while the byte at the cut is a UTF-8 continuation byte (10xxxxxx).
    while (s.size() - pos > 250) {
        std::size_t n = 250;
        while (n > 0 && (static_cast<unsigned char>(s[pos + n]) & 0xC0) == 0x80) --n;
        pieces.push_back({3, s.substr(pos, n)});
        pos += n;
    }
    pieces.push_back({1, s.substr(pos)});
    kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(at), pieces.begin(), pieces.end());
    b.tags = std::move(kept);
    return Acad::eOk;
}
AcGePoint3d AcDbMText::location() const { return getPoint(10, {}, "AcDbMText"); }
Acad::ErrorStatus AcDbMText::setLocation(const AcGePoint3d& p) { return setPoint(10, p, "AcDbMText"); }
double AcDbMText::textHeight() const { return getReal(40, 0, "AcDbMText"); }
Acad::ErrorStatus AcDbMText::setTextHeight(double h) { return setReal(40, h, "AcDbMText"); }
// Bit 1 of group 90 is the fill flag.
bool AcDbMText::backgroundFill() const { return getInt(90, 0, "AcDbMText") & 1; }
// Turning the fill on sets bit 1. Turning it off clears bits 1 and 2. When turning it off and the
// section has no group 90, nothing is written, so an absent group stays absent instead of becoming
// an explicit 0.
Acad::ErrorStatus AcDbMText::setBackgroundFill(bool on) {
    if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
    int flags = getInt(90, 0, "AcDbMText");
    flags = on ? (flags | 1) : (flags & ~3);
    if (!on && !hasGroup(90, "AcDbMText")) return Acad::eOk;
    return setInt(90, flags, "AcDbMText");
}

AcDbBlockReference::AcDbBlockReference() = default;
AcDbBlockReference::AcDbBlockReference(const AcGePoint3d& position, AcDbObjectId blockRecord) {
    setPosition(position);
    setBlockTableRecord(blockRecord);
}
// Returns a null id when the object is in no database. The block is matched by the name in group
// 2. When the stored look-up finds no group 2, the unpacked groups are searched without a section
// limit.
AcDbObjectId AcDbBlockReference::blockTableRecord() const {
    DbImpl* db = ObjectAccess::dbOf(this);
    if (!db) return AcDbObjectId();
    // Read where it is stored: every reference is asked for its block while matching,
    // and unpacking all its groups for one name would cost far more than the look-up.
    std::string_view name;
    if (ObjectAccess::firstStoredValue(this, 2, name))
        return AcDbObjectId(db->findRecord(TableKind::BlockRecord, name));
    return AcDbObjectId(db->findRecord(TableKind::BlockRecord, getText(2)));
}
// The reference keeps the block's record name, not a handle, in group 2. A null id, or an id
// without a database, is refused with eNullObjectId.
Acad::ErrorStatus AcDbBlockReference::setBlockTableRecord(AcDbObjectId id) {
    if (id.isNull() || !id.database()) return Acad::eNullObjectId;
    return setText(2, id.database()->impl().recordName(id.stub()), "AcDbBlockReference");
}
AcGePoint3d AcDbBlockReference::position() const { return getPoint(10); }
// A multiple insert keeps its point under its own subclass marker, so the section name is picked
// by class.
Acad::ErrorStatus AcDbBlockReference::setPosition(const AcGePoint3d& p) {
    return setPoint(10, p, isKindOf(AcDbMInsertBlock::desc()) ? "AcDbMInsertBlock" : "AcDbBlockReference");
}
AcGeVector3d AcDbBlockReference::scaleFactors() const {
    return {getReal(41, 1), getReal(42, 1), getReal(43, 1)};
}
// Any zero factor is refused before anything is written. The three groups are written in turn, and
// only the status of the last write is returned.
Acad::ErrorStatus AcDbBlockReference::setScaleFactors(const AcGeScale3d& scale) {
    if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
    if (scale.sx == 0 || scale.sy == 0 || scale.sz == 0) return Acad::eInvalidInput;
    setReal(41, scale.sx, "AcDbBlockReference");
    setReal(42, scale.sy, "AcDbBlockReference");
    return setReal(43, scale.sz, "AcDbBlockReference");
}
double AcDbBlockReference::rotation() const { return getReal(50, 0) / kDegrees; }
Acad::ErrorStatus AcDbBlockReference::setRotation(double radians) {
    return setReal(50, radians * kDegrees, "AcDbBlockReference");
}
AcDbObjectIterator* AcDbBlockReference::attributeIterator() const {
    return new AcDbObjectIterator(childIds(this));
}
// Attaches the attribute to the database with this reference as its owner. It then marks the
// attribute as a subentity and gives it a 330 owner group holding this reference's handle. Group
// 66 is set to 1 so that readers look for the attributes that follow.
Acad::ErrorStatus AcDbBlockReference::appendAttribute(AcDbObjectId& id, AcDbAttribute* attr) {
    if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
    DbImpl* db = ObjectAccess::dbOf(this);
    if (!db) return Acad::eNotInDatabase;
    ObjStub* self = stub();
    // Attributes go before the sequence end, which a reference with attributes must have.
    ObjStub* seqend = nullptr;
    if (self->children && !self->children->empty() &&
        self->children->back()->cls == AcDbSequenceEnd::desc()) {
        seqend = self->children->back();
        self->children->pop_back();
    }
    Acad::ErrorStatus es = ObjectAccess::attach(attr, *db, self);
    if (es != Acad::eOk) return es;
    attr->stub()->flags |= ObjStub::kSubEntity;
    auto& t = attr->mutableTags().tags;
    // The owner group goes right after the first group of the attribute's list.
    t.insert(t.begin() + 1, Tag{330, formatHandle(self->handle)});
    // When no sequence end existed, a new one is made, owned by this reference and flagged both as
    // an entity and a subentity. It copies the reference's layer into group 8.
    if (!seqend) {
        seqend = db->newStub(AcDbSequenceEnd::desc(), self);
        seqend->flags |= ObjStub::kEntity | ObjStub::kSubEntity;
        db->setTags(seqend, {{0, "SEQEND"}, {330, formatHandle(self->handle)}, {100, "AcDbEntity"}, {8, layer()}});
    }
    self->children->push_back(seqend);
    setInt(66, 1, "AcDbBlockReference");
    id = attr->objectId();
    return Acad::eOk;
}

// The block is looked up by the name in group 2 of the dimension's section. A missing group gives
// an empty name to the look-up.
AcDbObjectId AcDbDimension::dimBlockId() const {
    DbImpl* db = ObjectAccess::dbOf(this);
    return db ? AcDbObjectId(db->findRecord(TableKind::BlockRecord, getText(2, "", "AcDbDimension"))) : AcDbObjectId();
}
// With no group 3, the style named "Standard" is looked up.
AcDbObjectId AcDbDimension::dimensionStyle() const {
    DbImpl* db = ObjectAccess::dbOf(this);
    return db ? AcDbObjectId(db->findRecord(TableKind::DimStyle, getText(3, "Standard", "AcDbDimension"))) : AcDbObjectId();
}

namespace {
// Leaders and tolerance frames keep their style overrides as ACAD extended data:
// 1000 "DSTYLE", 1002 "{", then pairs 1070 dimension-variable code and value, 1002 "}".
// The colours are variables 176 (DIMCLRD), 177 (DIMCLRE) and 178 (DIMCLRT).
AcDbObjectId styleOf(const AcDbEntity* e, int code, const char* marker) {
    // The style name comes from the given code in the given subclass section. A missing or empty
    // name falls back to "Standard".
    DbImpl* db = ObjectAccess::dbOf(e);
    if (!db) return {};
    std::string name;
    int i = e->tags().find(code, marker);
    if (i >= 0) name = e->tags().tags[static_cast<std::size_t>(i)].value;
    return AcDbObjectId(db->findRecord(TableKind::DimStyle, name.empty() ? "Standard" : name));
}

// Hands the caller a newly allocated record. It starts as a copy of the named style's groups when
// that style opens for read, and stays empty otherwise. Colour overrides from the ACAD extended
// data are then applied on top. The result is eOk even when the style could not be opened.
Acad::ErrorStatus readStyleData(const AcDbEntity* e, AcDbObjectId style, AcDbDimStyleTableRecord*& rec) {
    rec = new AcDbDimStyleTableRecord();
    if (!style.isNull()) {
        AcDbDimStyleTableRecord* src = nullptr;
        if (acdbOpenObject(src, style, AcDb::kForRead) == Acad::eOk) {
            rec->mutableTags().tags = src->tags().tags;
            src->close();
        }
    }
    resbuf* xd = e->xData("ACAD");
    int pendingCode = -1;
    // A 1070 seen with no code pending becomes the pending variable code, and the next group after
    // it is taken as that code's value. Groups seen with nothing pending that are not 1070 are
    // skipped, such as the 1000 and 1002 markers. Only codes 176 to 178 change the record.
    for (resbuf* r = xd; r; r = r->rbnext) {
        if (r->restype == 1070 && pendingCode < 0) {
            pendingCode = r->resval.rint;
        } else if (pendingCode >= 0) {
            if (pendingCode >= 176 && pendingCode <= 178) {
                AcCmColor c;
                c.setColorIndex(r->resval.rint);
                if (pendingCode == 176) rec->setDimclrd(c);
                if (pendingCode == 177) rec->setDimclre(c);
                if (pendingCode == 178) rec->setDimclrt(c);
            }
            pendingCode = -1;
        }
    }
    acutRelRb(xd);
    return Acad::eOk;
}

// Refuses a null record and an entity not open for write.
Acad::ErrorStatus writeStyleData(AcDbEntity* e, AcDbDimStyleTableRecord* rec) {
    if (!rec) return Acad::eNullObjectPointer;
    if (!e->isWriteEnabled()) return Acad::eNotOpenForWrite;
    // Rewrite the DSTYLE block of the ACAD extended data with the three colours, keeping
    // the other overrides.
    std::vector<std::pair<short, resbuf>> keep;
    resbuf* xd = e->xData("ACAD");
    std::vector<std::pair<short, short>> pairs;
    bool inStyle = false;
    int pendingCode = -1;
    // Once "DSTYLE" is seen, every later 1070 pair counts as an override. Pairs for codes 176 to
    // 178 are left out so that each colour is written exactly once, from the record. Existing
    // pairs (176,1) and (271,3) become (271,3), 176, 177, 178.
    for (resbuf* r = xd; r; r = r->rbnext) {
        if (r->restype == 1000 && r->resval.rstring && std::string(r->resval.rstring) == "DSTYLE") inStyle = true;
        else if (inStyle && r->restype == 1070) {
            if (pendingCode < 0) pendingCode = r->resval.rint;
            else {
                if (pendingCode < 176 || pendingCode > 178)
                    pairs.push_back({static_cast<short>(pendingCode), r->resval.rint});
                pendingCode = -1;
            }
        }
    }
    acutRelRb(xd);
    pairs.push_back({176, rec->dimclrd().colorIndex()});
    pairs.push_back({177, rec->dimclre().colorIndex()});
    pairs.push_back({178, rec->dimclrt().colorIndex()});
    // The rebuilt chain holds the application name and the DSTYLE block. The 5 bytes are "ACAD"
    // plus its terminator.
    resbuf* head = acutNewRb(1001);
    head->resval.rstring = static_cast<char*>(std::malloc(5));
    std::memcpy(head->resval.rstring, "ACAD", 5);
    resbuf* tail = head;
    auto addText = [&](int code, const char* s) {
        resbuf* r = acutNewRb(code);
        r->resval.rstring = static_cast<char*>(std::malloc(std::strlen(s) + 1));
        std::memcpy(r->resval.rstring, s, std::strlen(s) + 1);
        tail->rbnext = r;
        tail = r;
    };
    auto addShort = [&](short v) {
        resbuf* r = acutNewRb(1070);
        r->resval.rint = v;
        tail->rbnext = r;
        tail = r;
    };
    addText(1000, "DSTYLE");
    addText(1002, "{");
    for (auto& [c, v] : pairs) {
        addShort(c);
        addShort(v);
    }
    addText(1002, "}");
    Acad::ErrorStatus es = e->setXData(head);
    acutRelRb(head);
    return es;
}
}  // namespace

// Both leaders and tolerance frames keep the style name in group 3 of their own section.
AcDbObjectId AcDbLeader::dimensionStyle() const { return styleOf(this, 3, "AcDbLeader"); }
Acad::ErrorStatus AcDbLeader::getDimstyleData(AcDbDimStyleTableRecord*& rec) const {
    return readStyleData(this, dimensionStyle(), rec);
}
Acad::ErrorStatus AcDbLeader::setDimstyleData(AcDbDimStyleTableRecord* rec) { return writeStyleData(this, rec); }
AcDbObjectId AcDbFcf::dimensionStyle() const { return styleOf(this, 3, "AcDbFcf"); }
Acad::ErrorStatus AcDbFcf::getDimstyleData(AcDbDimStyleTableRecord*& rec) const {
    return readStyleData(this, dimensionStyle(), rec);
}
Acad::ErrorStatus AcDbFcf::setDimstyleData(AcDbDimStyleTableRecord* rec) { return writeStyleData(this, rec); }

namespace {
// A colour as a multileader holds it: the method in the high byte (0xC0 by layer, 0xC1
// by block, 0xC2 true colour, 0xC3 index), the value below.
std::string mleaderColor(const AcCmColor& c) {
    // Index colour 1 gives 0xC3000001. Turned into a signed 32-bit number, that is written as
    // -1023410175.
    std::uint32_t v = c.isByColor() ? (0xC2000000u | c.rgb())
                      : c.isByLayer() ? 0xC0000000u
                      : c.isByBlock() ? 0xC1000000u
                                      : (0xC3000000u | static_cast<std::uint32_t>(c.colorIndex()));
    return std::to_string(static_cast<std::int32_t>(v));
}
// The by-block value in the same signed form, for comparing with parsed group values.
constexpr std::int32_t kMLeaderByBlock = static_cast<std::int32_t>(0xC1000000u);
}  // namespace

// Needs write access and an AcDbMLeader section, and returns eInvalidInput without one. `at` walks
// back from the section end to just after the section's marker, so the scan covers only this
// section.
Acad::ErrorStatus AcDbMLeader::setLeaderLineColor(const AcCmColor& c) {
    if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
    TagBuffer& b = mutableTags();
    const int end = b.sectionEnd("AcDbMLeader");
    if (end < 0) return Acad::eInvalidInput;
    int at = end;
    while (at > 0 && !(b.tags[at - 1].code == 100 && b.tags[at - 1].value == "AcDbMLeader")) --at;
    const std::string value = mleaderColor(c);
    // The context data (300 "CONTEXT_DATA{" to 301 "}") holds the drawn state, where
    // group 91 is a line's index and group 92 a line's own colour; the leader line
    // colour is the 91 after it.
    bool inContext = false, inLine = false, contextSeen = false;
    int own = -1, lineType = -1;
    // Inside LEADER_LINE{ ... }, every group 92 except a by-block one takes the new colour, even
    // within the context data. Outside the context data, the first 91 after the context data is
    // the leader's own colour, and the first 170 after it is the line type. When the section has
    // no 300 group at all, the first 91 is taken.
    for (int i = at; i < end; ++i) {
        Tag& t = b.tags[static_cast<std::size_t>(i)];
        if (t.code == 300) inContext = contextSeen = true;
        if (t.code == 301) inContext = false;
        if (t.code == 304 && t.value == "LEADER_LINE{") inLine = true;
        if (t.code == 305) inLine = false;
        if (inLine && t.code == 92 && parseInt(t.value) != kMLeaderByBlock) t.value = value;
        if (inContext) continue;
        if (t.code == 91 && own < 0 && (contextSeen || !hasGroup(300, "AcDbMLeader"))) own = i;
        if (t.code == 170 && lineType < 0 && contextSeen) lineType = i;
    }
    // An existing own colour is changed in place. Otherwise a new 91 is inserted.
    if (own >= 0) {
        b.tags[static_cast<std::size_t>(own)].value = value;
        return Acad::eOk;
    }
    // Where a writer of the reference puts it: after the leader line type.
    const int insert = lineType >= 0 ? lineType + 1 : end;
    b.tags.insert(b.tags.begin() + insert, Tag{91, value});
    return Acad::eOk;
}

// Group 450 nonzero marks a gradient fill; a missing group reads as a solid fill.
bool AcDbHatch::isGradient() const { return getInt(450, 0, "AcDbHatch") != 0; }

// A non-gradient hatch gets eNotApplicable and nothing is written.
Acad::ErrorStatus AcDbHatch::setGradientOneColorMode(bool oneColorMode) {
    if (!isGradient()) return Acad::eNotApplicable;
    return setInt(452, oneColorMode ? 1 : 0, "AcDbHatch");
}

// `colors` and `values` must each hold `count` entries. A count of zero or a null array is refused
// before any change.
Acad::ErrorStatus AcDbHatch::setGradientColors(unsigned int count, const AcCmColor* colors,
                                               const float* values) {
    if (!isWriteEnabled()) return Acad::eNotOpenForWrite;
    if (!isGradient()) return Acad::eNotApplicable;
    if (count == 0 || !colors || !values) return Acad::eInvalidInput;
    // Each colour is a place (463), an index (63) and a true colour (421), after the
    // number of colours (453).
    TagBuffer& b = mutableTags();
    // Group 453 is created at 0 when missing, so there is always a place to anchor the colour
    // list.
    if (!hasGroup(453, "AcDbHatch")) setInt(453, 0, "AcDbHatch");
    const int count453 = b.find(453, "AcDbHatch");
    const int end = b.sectionEnd("AcDbHatch");
    // Keeps everything up to and including 453. From the rest of the section it drops every 463,
    // 63 and 421 group, and everything after the section end is put back unchanged. The new colour
    // groups go right after 453, which is set to `count`.
    std::vector<Tag> kept(b.tags.begin(), b.tags.begin() + count453 + 1);
    for (int i = count453 + 1; i < end; ++i) {
        const int code = b.tags[static_cast<std::size_t>(i)].code;
        if (code != 463 && code != 63 && code != 421)
            kept.push_back(b.tags[static_cast<std::size_t>(i)]);
    }
    kept[static_cast<std::size_t>(count453)].value = std::to_string(count);
    std::vector<Tag> made;
    for (unsigned int k = 0; k < count; ++k) {
        made.push_back({463, formatReal(values[k])});
        made.push_back({63, std::to_string(colors[k].colorIndex())});
        // A true colour keeps its own RGB, and an index colour is turned into RGB through the
        // colour table. Only the low 24 bits are stored. For count 2 this gives 453 "2", then 463,
        // 63 and 421 for each of the two colours.
        std::uint32_t rgb = colors[k].isByColor() ? colors[k].rgb()
                                                  : arxhostColorIndexToRgb(colors[k].colorIndex());
        made.push_back({421, std::to_string(rgb & 0xFFFFFF)});
    }
    kept.insert(kept.begin() + count453 + 1, made.begin(), made.end());
    kept.insert(kept.end(), b.tags.begin() + end, b.tags.end());
    b.tags = std::move(kept);
    return Acad::eOk;
}

// When erased ids are skipped, the constructor moves past any leading erased ones, so the first
// position is already live or done.
AcDbObjectIterator::AcDbObjectIterator(std::vector<AcDbObjectId> ids, bool skipErased)
    : ids_(std::move(ids)), skipErased_(skipErased) {
    skip();
}
void AcDbObjectIterator::skip() {
    while (skipErased_ && pos_ < ids_.size() && ids_[pos_].isErased()) ++pos_;
}
// Stepping at the end leaves the position at the end, so extra steps are harmless.
void AcDbObjectIterator::step() {
    if (pos_ < ids_.size()) ++pos_;
    skip();
}
// When the iterator is done, `ent` is set to null and eInvalidIndex is returned. Otherwise the
// entity at the current position is opened, and a non-entity there gives eNotAnEntity.
Acad::ErrorStatus AcDbObjectIterator::getEntity(AcDbEntity*& ent, AcDb::OpenMode mode, bool openErased) const {
    ent = nullptr;
    if (done()) return Acad::eInvalidIndex;
    return acdbOpenAcDbEntity(ent, ids_[pos_], mode, openErased);
}
// Returns null on any failure of getEntity, and the status is not passed on.
AcDbEntity* AcDbObjectIterator::entity() const {
    AcDbEntity* e = nullptr;
    getEntity(e);
    return e;
}
