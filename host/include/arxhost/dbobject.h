// Database objects and entities.
//
// Life cycle: an object lives in its database; a plug-in reaches it by opening its id
// (acdbOpenObject, or the typed acdbOpenAcDbEntity) for read or for write and gets a
// pointer that is valid until it calls close() on it. The opener closes what it opened.
// Many readers may hold an object at once; a writer holds it alone (upgradeOpen turns a
// sole reader into the writer). Opening an erased object fails with Acad::eWasErased
// unless erased objects are asked for. An object made with new belongs to the caller
// until it is appended to a database (appendAcDbEntity, a table's add, a dictionary's
// setAt); after that the caller closes it like any opened object.
//
// Everything an object holds is kept as its DXF group list; the typed accessors read
// and write those groups, so what the host does not interpret survives a save.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "arxhost/acadstatus.h"
#include "arxhost/dbid.h"
#include "arxhost/geometry.h"
#include "arxhost/resbuf.h"
#include "arxhost/rxobject.h"

namespace arxhost::db {
struct ObjStub;
class TagBuffer;
class ObjectAccess;
}  // namespace arxhost::db

// A colour: by layer, by block, an index (1-255), a true colour or a colour-book colour.
class AcCmColor {
public:
    enum Method : std::uint8_t { kByLayer = 0xC0, kByBlock = 0xC1, kByColor = 0xC2, kByACI = 0xC3 };
    AcCmColor() = default;
    Method colorMethod() const { return method_; }
    // 256 for ByLayer, 0 for ByBlock, 1-255 otherwise (the nearest index of a true colour).
    short colorIndex() const;
    Acad::ErrorStatus setColorIndex(short index);
    Acad::ErrorStatus setRGB(std::uint8_t r, std::uint8_t g, std::uint8_t b);
    bool isByLayer() const { return method_ == kByLayer; }
    bool isByBlock() const { return method_ == kByBlock; }
    bool isByColor() const { return method_ == kByColor; }
    std::uint32_t rgb() const { return rgb_; }
    const std::string& colorName() const { return name_; }
    const std::string& bookName() const { return book_; }
    void setNames(std::string colorName, std::string bookName);
    bool operator==(const AcCmColor&) const = default;

private:
    Method method_ = kByLayer;
    short index_ = 256;
    std::uint32_t rgb_ = 0;
    std::string name_, book_;
};

class AcDbObject : public AcRxObject {
public:
    ACRX_DECLARE_MEMBERS(AcDbObject)
    AcDbObject();
    ~AcDbObject() override;
    AcDbObject(const AcDbObject&) = delete;
    AcDbObject& operator=(const AcDbObject&) = delete;

    AcDbObjectId objectId() const;
    AcDbObjectId ownerId() const;
    AcDbDatabase* database() const;
    AcDbHandle handle() const;
    void getAcDbHandle(AcDbHandle& h) const { h = handle(); }
    AcDbObjectId extensionDictionary() const;

    Acad::ErrorStatus close();
    Acad::ErrorStatus upgradeOpen();
    Acad::ErrorStatus downgradeOpen();
    Acad::ErrorStatus erase(bool erasing = true);
    bool isErased() const;
    bool isReadEnabled() const;
    bool isWriteEnabled() const;
    bool isNewObject() const { return stub_ == nullptr; }
    Acad::ErrorStatus assertWriteEnabled() const;

    // Extended data of one application, or of all (null name), as a chain the caller
    // releases with acutRelRb; null when there is none.
    resbuf* xData(const char* regappName = nullptr) const;
    // Replaces the extended data of the applications named in the chain (1001 groups).
    Acad::ErrorStatus setXData(const resbuf* xdata);

    // The record type of the object's DXF record ("LINE", "LAYER", ...).
    std::string dxfRecordType() const;

    // --- host internals: the group list behind the typed accessors -----------------
    arxhost::db::ObjStub* stub() const { return stub_; }
    const arxhost::db::TagBuffer& tags() const;
    arxhost::db::TagBuffer& mutableTags();

protected:
    // Typed reads and writes of groups. `marker` names the subclass (100 group) whose
    // section holds the group; null means anywhere in the record. Reads fall back to the
    // given default when the group is absent.
    double getReal(int code, double dflt = 0, const char* marker = nullptr, int nth = 0) const;
    int getInt(int code, int dflt = 0, const char* marker = nullptr, int nth = 0) const;
    std::string getText(int code, const char* dflt = "", const char* marker = nullptr,
                        int nth = 0) const;
    AcGePoint3d getPoint(int code, const AcGePoint3d& dflt = {}, const char* marker = nullptr,
                         int nth = 0) const;
    AcDbObjectId getRef(int code, const char* marker = nullptr, int nth = 0) const;
    bool hasGroup(int code, const char* marker = nullptr) const;
    Acad::ErrorStatus setReal(int code, double v, const char* marker = nullptr, int nth = 0);
    Acad::ErrorStatus setInt(int code, int v, const char* marker = nullptr, int nth = 0);
    Acad::ErrorStatus setText(int code, std::string_view v, const char* marker = nullptr,
                              int nth = 0);
    Acad::ErrorStatus setPoint(int code, const AcGePoint3d& p, const char* marker = nullptr,
                               int nth = 0);
    Acad::ErrorStatus setRef(int code, AcDbObjectId id, const char* marker = nullptr, int nth = 0);

private:
    friend class arxhost::db::ObjectAccess;
    arxhost::db::ObjStub* stub_ = nullptr;
    AcDb::OpenMode mode_ = AcDb::kForRead;
    bool open_ = false;
    bool modified_ = false;
    std::unique_ptr<arxhost::db::TagBuffer> owned_;  // the groups while written or new
    mutable std::unique_ptr<arxhost::db::TagBuffer> view_;
};

class AcDbEntity : public AcDbObject {
public:
    ACRX_DECLARE_MEMBERS(AcDbEntity)
    AcDbObjectId blockId() const { return ownerId(); }
    std::string layer() const;
    AcDbObjectId layerId() const;
    Acad::ErrorStatus setLayer(const char* name);
    Acad::ErrorStatus setLayer(AcDbObjectId layerId);
    std::string linetype() const;
    Acad::ErrorStatus setLinetype(const char* name);
    AcCmColor color() const;
    Acad::ErrorStatus setColor(const AcCmColor& c, bool doSubents = true);
    short colorIndex() const;
    // Sets the index colour (dropping a true colour) of the entity and, when asked, of
    // its vertices or attributes.
    Acad::ErrorStatus setColorIndex(short index, bool doSubents = true);
    int lineWeight() const;
    bool visibility() const;
    Acad::ErrorStatus setVisibility(bool visible);
    // Marks the entity's graphics as changed (nothing to redraw in this host).
    Acad::ErrorStatus recordGraphicsModified(bool modified = true);

  private:
    // Replaces a property group every entity has, wherever the file put it.
    Acad::ErrorStatus setProperty(int code, std::string_view value);
};
