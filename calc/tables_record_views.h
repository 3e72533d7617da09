// Record properties the table comparison needs beyond what the host's record classes
// hand out, read from the records' DXF groups under the accessor names they carry on
// the record classes. A group a file leaves out reads as the value a new drawing
// holds, as the host does for header variables.
#pragma once

#include <string>
#include <vector>

#include "arxhost/db.h"
#include "tables_groups.h"

// AcDbLayerTableRecord::lineWeight.
int LayerLineWeight(const AcDbLayerTableRecord* layer);

// The text style accessors flagBits, isVertical, obliquingAngle (radians) and font.
struct TextStyleFont {
    bool hasTypeface = false;
    std::string typeface;
    bool bold = false;
    bool italic = false;
    int charset = 0;
    int pitchAndFamily = 0;
};
class TextStyleView {
  public:
    explicit TextStyleView(const AcDbTextStyleTableRecord* style);
    // False when the host handed out no group list for the record.
    bool valid() const { return valid_; }
    int flagBits() const { return flagBits_; }
    bool isVertical() const { return vertical_; }
    double obliquingAngle() const { return obliquing_; }
    // False when the font cannot be read.
    bool font(TextStyleFont& font) const;

  private:
    const AcDbTextStyleTableRecord* style_;
    bool valid_ = false;
    int flagBits_ = 0;
    bool vertical_ = false;
    double obliquing_ = 0;
};

// The dash accessors of AcDbLinetypeTableRecord. Index errors answer
// Acad::eInvalidIndex where the accessor has a status, else the value of a plain dash.
class LinetypeView {
  public:
    explicit LinetypeView(const AcDbLinetypeTableRecord* linetype);
    bool valid() const { return valid_; }
    bool isScaledToFit() const { return false; }  // DXF files do not keep the flag
    // Acad::eOk with the text, Acad::eNotApplicable (2) for a dash without one.
    Acad::ErrorStatus textAt(int index, std::string& text) const;
    double dashLengthAt(int index) const;
    bool shapeIsUcsOrientedAt(int index) const;
    int shapeNumberAt(int index) const;
    double shapeRotationAt(int index) const;
    double shapeScaleAt(int index) const;
    AcDbObjectId shapeStyleAt(int index) const;
    AcGePoint2d shapeOffsetAt(int index) const;

  private:
    struct Dash {
        double length = 0;
        int elementType = 0;  // group 74: 1 absolute rotation, 2 text, 4 shape
        int shapeNumber = 0;
        AcDbObjectId style;
        double scale = 1;
        double rotation = 0;
        AcGePoint2d offset;
        std::string text;
    };
    const Dash* dash(int index) const;
    std::vector<Dash> dashes_;
    bool valid_ = false;
};

// The multiline style accessors the host's AcDbMlineStyle lacks (angles in radians).
class MlineStyleView {
  public:
    explicit MlineStyleView(const AcDbMlineStyle* style);
    bool valid() const { return valid_; }
    bool filled() const { return flags_ & 1; }
    bool showMiters() const { return flags_ & 2; }
    bool startSquareCap() const { return flags_ & 16; }
    bool startInnerArcs() const { return flags_ & 32; }
    bool startRoundCap() const { return flags_ & 64; }
    bool endSquareCap() const { return flags_ & 256; }
    bool endInnerArcs() const { return flags_ & 512; }
    bool endRoundCap() const { return flags_ & 1024; }
    double startAngle() const { return startAngle_; }
    double endAngle() const { return endAngle_; }
    const std::string& description() const { return description_; }

  private:
    bool valid_ = false;
    long flags_ = 0;
    double startAngle_ = 0;
    double endAngle_ = 0;
    std::string description_;
};

// The dimension variables of a dimension style, by the kind of their value.
enum class DimVarRule { kFlag, kWhole, kCharacter, kReal, kColorIndex, kRecord, kText };
struct DimVar {
    const char* accessor;  // "dimasz"
    int code;              // its group in a DIMSTYLE record
    DimVarRule rule;
    const char* headerName;  // "$DIMASZ": the header variable whose default it shares
};
// The 62 dimension variables a style comparison looks at.
const std::vector<DimVar>& ComparedDimVars();

class DimStyleView {
  public:
    explicit DimStyleView(const AcDbDimStyleTableRecord* style);
    bool valid() const { return groups_.valid(); }
    long wholeValue(const DimVar& var) const;
    double realValue(const DimVar& var) const;
    std::string textValue(const DimVar& var) const;
    AcDbObjectId recordValue(const DimVar& var) const;

  private:
    const resbuf* group(int code) const;
    const AcDbDimStyleTableRecord* style_;
    RecordGroups groups_;
    const resbuf* start_;
};
