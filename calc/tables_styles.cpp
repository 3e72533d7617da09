// The property lists of dimension styles, layers, linetypes and text styles.
#include "tables_record_views.h"
#include "tables_scheme.h"

namespace {

// Offsets of property failures from the collection's base location.
enum PropertyOffset : int {
    kGroupList = kProperty,
    kFontOld = kProperty + 1,
    kFontNew = kProperty + 2,
    kDashTextOld = kProperty + 3,
    kDashTextNew = kProperty + 4,
};

Verdict verdictOf(bool equal) { return equal ? Verdict::kEqual : Verdict::kDifferent; }

// --- dimension styles -----------------------------------------------------------------

Verdict compareDimVar(const DimStyleView& o, const DimStyleView& n, const DimVar& var) {
    switch (var.rule) {
        case DimVarRule::kFlag:
            return verdictOf((o.wholeValue(var) != 0) == (n.wholeValue(var) != 0));
        case DimVarRule::kWhole:
        case DimVarRule::kCharacter:
            return verdictOf(o.wholeValue(var) == n.wholeValue(var));
        case DimVarRule::kReal:
            return verdictOf(SameReal(o.realValue(var), n.realValue(var)));
        case DimVarRule::kColorIndex: {
            AcCmColor oldColor, newColor;
            oldColor.setColorIndex(static_cast<short>(o.wholeValue(var)));
            newColor.setColorIndex(static_cast<short>(n.wholeValue(var)));
            return verdictOf(oldColor.colorIndex() == newColor.colorIndex());
        }
        case DimVarRule::kRecord:
            return SameRecordName(o.recordValue(var), n.recordValue(var));
        case DimVarRule::kText:
            return verdictOf(SameText(o.textValue(var), n.textValue(var)));
    }
    return Verdict::kDifferent;
}

Verdict compareDimStyles(AcDbSymbolTableRecord* oldRecord, AcDbSymbolTableRecord* newRecord,
                         int location) {
    auto* oldStyle = AcDbDimStyleTableRecord::cast(oldRecord);
    auto* newStyle = AcDbDimStyleTableRecord::cast(newRecord);
    if (!oldStyle || !newStyle) {
        FailTables(location + kWrongClass);
        return Verdict::kFailed;
    }
    DimStyleView o(oldStyle), n(newStyle);
    if (!o.valid() || !n.valid()) {
        FailTables(location + kGroupList);
        return Verdict::kFailed;
    }
    for (const DimVar& var : ComparedDimVars()) {
        Verdict verdict = compareDimVar(o, n, var);
        if (verdict != Verdict::kEqual) return verdict;
    }
    return Verdict::kEqual;
}

// --- layers -------------------------------------------------------------------------------

Verdict compareLayers(AcDbSymbolTableRecord* oldRecord, AcDbSymbolTableRecord* newRecord,
                      int location) {
    auto* oldLayer = AcDbLayerTableRecord::cast(oldRecord);
    auto* newLayer = AcDbLayerTableRecord::cast(newRecord);
    if (!oldLayer || !newLayer) {
        FailTables(location + kWrongClass);
        return Verdict::kFailed;
    }
    if (oldLayer->color().colorIndex() != newLayer->color().colorIndex())
        return Verdict::kDifferent;
    if (LayerLineWeight(oldLayer) != LayerLineWeight(newLayer)) return Verdict::kDifferent;
    return SameRecordName(oldLayer->linetypeObjectId(), newLayer->linetypeObjectId());
}

// --- linetypes ----------------------------------------------------------------------------

Verdict compareDashes(const LinetypeView& o, const LinetypeView& n, int count, int location) {
    for (int i = 0; i < count; ++i) {
        std::string oldText, newText;
        Acad::ErrorStatus oldStatus = o.textAt(i, oldText);
        if (oldStatus != Acad::eOk && oldStatus != Acad::eNotApplicable) {
            FailTables(location + kDashTextOld);
            return Verdict::kFailed;
        }
        Acad::ErrorStatus newStatus = n.textAt(i, newText);
        if (newStatus != Acad::eOk && newStatus != Acad::eNotApplicable) {
            FailTables(location + kDashTextNew);
            return Verdict::kFailed;
        }
        if (!SameReal(o.dashLengthAt(i), n.dashLengthAt(i)) ||
            o.shapeIsUcsOrientedAt(i) != n.shapeIsUcsOrientedAt(i) ||
            o.shapeNumberAt(i) != n.shapeNumberAt(i) ||
            !SameReal(o.shapeRotationAt(i), n.shapeRotationAt(i)) ||
            !SameReal(o.shapeScaleAt(i), n.shapeScaleAt(i)) || oldStatus != newStatus ||
            (oldStatus == Acad::eOk && !SameText(oldText, newText))) {
            return Verdict::kDifferent;
        }
        Verdict style = SameRecordName(o.shapeStyleAt(i), n.shapeStyleAt(i));
        if (style != Verdict::kEqual) return style;
        if (!SamePoint2d(o.shapeOffsetAt(i), n.shapeOffsetAt(i))) return Verdict::kDifferent;
    }
    return Verdict::kEqual;
}

Verdict compareLinetypes(AcDbSymbolTableRecord* oldRecord, AcDbSymbolTableRecord* newRecord,
                         int location) {
    auto* oldType = AcDbLinetypeTableRecord::cast(oldRecord);
    auto* newType = AcDbLinetypeTableRecord::cast(newRecord);
    if (!oldType || !newType) {
        FailTables(location + kWrongClass);
        return Verdict::kFailed;
    }
    LinetypeView o(oldType), n(newType);
    if (!o.valid() || !n.valid()) {
        FailTables(location + kGroupList);
        return Verdict::kFailed;
    }
    // An empty description counts as none: writers differ in whether they keep one.
    if (!SameText(oldType->comments(), newType->comments()) ||
        o.isScaledToFit() != n.isScaledToFit() || oldType->numDashes() != newType->numDashes() ||
        !SameReal(oldType->patternLength(), newType->patternLength())) {
        return Verdict::kDifferent;
    }
    return compareDashes(o, n, oldType->numDashes(), location);
}

Skip skipByLayerAndByBlock(AcDbSymbolTableRecord*, const std::string& name, Pass pass, int) {
    if (pass == Pass::kOld && (SameText(name, "BYLAYER") || SameText(name, "BYBLOCK")))
        return Skip::kSkip;
    return Skip::kKeep;
}

// --- text styles --------------------------------------------------------------------------

Verdict compareTextStyles(AcDbSymbolTableRecord* oldRecord, AcDbSymbolTableRecord* newRecord,
                          int location) {
    auto* oldStyle = AcDbTextStyleTableRecord::cast(oldRecord);
    auto* newStyle = AcDbTextStyleTableRecord::cast(newRecord);
    if (!oldStyle || !newStyle) {
        FailTables(location + kWrongClass);
        return Verdict::kFailed;
    }
    TextStyleView o(oldStyle), n(newStyle);
    if (!o.valid() || !n.valid()) {
        FailTables(location + kGroupList);
        return Verdict::kFailed;
    }
    if (!SameText(oldStyle->fileName(), newStyle->fileName()) ||
        !SameText(oldStyle->bigFontFileName(), newStyle->bigFontFileName()) ||
        o.flagBits() != n.flagBits()) {
        return Verdict::kDifferent;
    }
    TextStyleFont oldFont, newFont;
    if (!o.font(oldFont)) {
        FailTables(location + kFontOld);
        return Verdict::kFailed;
    }
    if (!n.font(newFont)) {
        FailTables(location + kFontNew);
        return Verdict::kFailed;
    }
    bool sameTypeface = oldFont.hasTypeface == newFont.hasTypeface &&
                        (!oldFont.hasTypeface || SameText(oldFont.typeface, newFont.typeface));
    bool equal =
        sameTypeface && oldFont.bold == newFont.bold && oldFont.italic == newFont.italic &&
        oldFont.charset == newFont.charset && oldFont.pitchAndFamily == newFont.pitchAndFamily &&
        oldStyle->isShapeFile() == newStyle->isShapeFile() && o.isVertical() == n.isVertical() &&
        SameReal(o.obliquingAngle(), n.obliquingAngle()) &&
        SameReal(oldStyle->textSize(), newStyle->textSize()) &&
        SameReal(oldStyle->xScale(), newStyle->xScale());
    return verdictOf(equal);
}

Skip skipShapeFiles(AcDbSymbolTableRecord* record, const std::string&, Pass, int location) {
    auto* style = AcDbTextStyleTableRecord::cast(record);
    if (!style) {
        FailTables(location + kWrongClass);
        return Skip::kFailed;
    }
    return style->isShapeFile() ? Skip::kSkip : Skip::kKeep;
}

}  // namespace

int CompareDimStyleTable() {
    return CompareSymbolTable({"\n[DIMSTYLES]\n", "Dimension styles", kLocDimStyleTable,
                               OpenTable<AcDbDimStyleTable>, nullptr, compareDimStyles});
}

int CompareLayerTable() {
    return CompareSymbolTable({"\n[LAYERS]\n", "Layers", kLocLayerTable, OpenTable<AcDbLayerTable>,
                               nullptr, compareLayers});
}

int CompareLinetypeTable() {
    return CompareSymbolTable({"\n[LINETYPES]\n", "Linetypes", kLocLinetypeTable,
                               OpenTable<AcDbLinetypeTable>, skipByLayerAndByBlock,
                               compareLinetypes});
}

int CompareTextStyleTable() {
    return CompareSymbolTable({"\n[TEXTSTYLES]\n", "Text styles", kLocTextStyleTable,
                               OpenTable<AcDbTextStyleTable>, skipShapeFiles, compareTextStyles});
}
