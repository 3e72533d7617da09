// The property lists of dimension styles, layers, linetypes and text styles.
#include <numbers>

#include "change_values.h"
#include "tables_record_views.h"
#include "tables_scheme.h"

namespace {

// Offsets of property failures from the collection's base location.
enum PropertyOffset : int {
    // kGroupList takes kProperty itself and the others count up from it, so a failure location is
    // base plus offset: a text style whose old font cannot be read is reported at
    // kLocTextStyleTable + kProperty + 1.
    kGroupList = kProperty,
    kFontOld = kProperty + 1,
    kFontNew = kProperty + 2,
    kDashTextOld = kProperty + 3,
    kDashTextNew = kProperty + 4,
};

Verdict verdictOf(bool equal) { return equal ? Verdict::kEqual : Verdict::kDifferent; }

// The decimals come from the job's precision through DecimalsFor, so every number in the change
// list is shown at that one precision.
std::string numberText(double value) {
    return NumberText(value, DecimalsFor(CalcState().precision));
}
// Radians are turned into degrees before formatting, so an angle of pi/6 is shown as 30 at the
// job's decimals.
std::string angleText(double radians) { return numberText(radians * 180.0 / std::numbers::pi); }
std::string yesNo(bool value) { return value ? "yes" : "no"; }

// Notes the property when the two values differ; answers whether they were alike.
bool noteUnless(bool same, const char* property, std::string oldValue, std::string newValue) {
    if (!same) NoteEntryDifference(property, std::move(oldValue), std::move(newValue));
    return same;
}

// The verdict of a reference compared by record names, with the names noted when they
// differ; kFailed passes on.
Verdict noteRecords(const char* property, AcDbObjectId oldId, AcDbObjectId newId) {
    // Names are looked up for the note only on kDifferent, so a kFailed verdict is passed on
    // without any note.
    const Verdict verdict = SameRecordName(oldId, newId);
    if (verdict == Verdict::kDifferent)
        NoteEntryDifference(property, RecordNameText(oldId), RecordNameText(newId));
    return verdict;
}

// Every property is looked at, so that the change list has all that differ; the first
// failure ends the comparison.
struct AllProperties {
    // Starts equal and not failed, so a collection with no properties taken gives kEqual.
    bool equal = true;
    bool failed = false;
    // A plain comparison can make the entry differ but never fail it.
    void take(bool same) { equal = equal && same; }
    // A kFailed verdict both marks failure and clears equality.
    void take(Verdict verdict) {
        failed = failed || verdict == Verdict::kFailed;
        equal = equal && verdict == Verdict::kEqual;
    }
    // Failure wins over difference: taking kEqual, false, then kFailed gives kFailed.
    Verdict verdict() const {
        return failed ? Verdict::kFailed : (equal ? Verdict::kEqual : Verdict::kDifferent);
    }
};

// --- dimension styles -----------------------------------------------------------------

Verdict compareDimVar(const DimStyleView& o, const DimStyleView& n, const DimVar& var) {
    // The DimVar's rule picks how its two values are read and compared.
    switch (var.rule) {
        case DimVarRule::kFlag:
            // Flags compare only as set or clear, so values 1 and 2 count as equal.
            return verdictOf((o.wholeValue(var) != 0) == (n.wholeValue(var) != 0));
        case DimVarRule::kWhole:
        case DimVarRule::kCharacter:
            return verdictOf(o.wholeValue(var) == n.wholeValue(var));
        case DimVarRule::kReal:
            return verdictOf(SameReal(o.realValue(var), n.realValue(var)));
        // The indexes are compared as an AcCmColor gives them back after setColorIndex, not as the
        // raw whole values.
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
    // Reached when var.rule matches none of the cases, which counts as a difference.
    return Verdict::kDifferent;
}

std::string dimVarText(const DimStyleView& view, const DimVar& var) {
    switch (var.rule) {
        // Flags are shown as their whole value, so a noted flag reads like 0 -> 1.
        case DimVarRule::kFlag:
        case DimVarRule::kWhole:
        case DimVarRule::kCharacter:
            return std::to_string(view.wholeValue(var));
        case DimVarRule::kReal:
            return numberText(view.realValue(var));
        case DimVarRule::kColorIndex:
            return ColourIndexText(view.wholeValue(var));
        case DimVarRule::kRecord:
            return RecordNameText(view.recordValue(var));
        case DimVarRule::kText:
            return view.textValue(var);
    }
    return {};
}

Verdict compareDimStyles(AcDbSymbolTableRecord* oldRecord, AcDbSymbolTableRecord* newRecord,
                         int location) {
    // If either record is not a dimension style, the failure is reported at kWrongClass and
    // nothing is compared.
    auto* oldStyle = AcDbDimStyleTableRecord::cast(oldRecord);
    auto* newStyle = AcDbDimStyleTableRecord::cast(newRecord);
    if (!oldStyle || !newStyle) {
        FailTables(location + kWrongClass);
        return Verdict::kFailed;
    }
    // Both views must be valid before any variable is read; otherwise the failure is reported at
    // kGroupList.
    DimStyleView o(oldStyle), n(newStyle);
    if (!o.valid() || !n.valid()) {
        FailTables(location + kGroupList);
        return Verdict::kFailed;
    }
    AllProperties all;
    // The first failed variable ends the comparison at once, so the variables after it are not
    // compared. Each difference is noted under the variable's accessor name.
    for (const DimVar& var : ComparedDimVars()) {
        const Verdict verdict = compareDimVar(o, n, var);
        if (verdict == Verdict::kFailed) return verdict;
        if (verdict == Verdict::kDifferent)
            NoteEntryDifference(var.accessor, dimVarText(o, var), dimVarText(n, var));
        all.take(verdict);
    }
    return all.verdict();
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
    AllProperties all;
    // Only the colour index of each layer's colour is compared and shown.
    const short oldColour = oldLayer->color().colorIndex(),
                newColour = newLayer->color().colorIndex();
    all.take(noteUnless(oldColour == newColour, "colour", ColourIndexText(oldColour),
                        ColourIndexText(newColour)));
    const int oldWeight = LayerLineWeight(oldLayer), newWeight = LayerLineWeight(newLayer);
    all.take(noteUnless(oldWeight == newWeight, "lineweight", LineweightText(oldWeight),
                        LineweightText(newWeight)));
    // The linetype counts as equal when both references name the same record, even though the ids
    // belong to different databases.
    all.take(noteRecords("linetype", oldLayer->linetypeObjectId(), newLayer->linetypeObjectId()));
    return all.verdict();
}

// --- linetypes ----------------------------------------------------------------------------

Verdict compareDashes(const LinetypeView& o, const LinetypeView& n, int count, int location) {
    // The caller passes one count for both sides, and uses it only after checking that the dash
    // counts match.
    AllProperties all;
    for (int i = 0; i < count; ++i) {
        std::string oldText, newText;
        // eNotApplicable is accepted as a dash without text; any other error fails the entry at
        // kDashTextOld or kDashTextNew.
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
        // Property names are numbered from 1, so index 0 is noted as "dash 1 length".
        const std::string dash = "dash " + std::to_string(i + 1) + " ";
        auto note = [&](bool same, const char* what, std::string a, std::string b) {
            all.take(noteUnless(same, (dash + what).c_str(), std::move(a), std::move(b)));
        };
        note(SameReal(o.dashLengthAt(i), n.dashLengthAt(i)), "length",
             numberText(o.dashLengthAt(i)), numberText(n.dashLengthAt(i)));
        note(o.shapeIsUcsOrientedAt(i) == n.shapeIsUcsOrientedAt(i), "absolute rotation",
             yesNo(o.shapeIsUcsOrientedAt(i)), yesNo(n.shapeIsUcsOrientedAt(i)));
        note(o.shapeNumberAt(i) == n.shapeNumberAt(i), "shape number",
             std::to_string(o.shapeNumberAt(i)), std::to_string(n.shapeNumberAt(i)));
        note(SameReal(o.shapeRotationAt(i), n.shapeRotationAt(i)), "rotation",
             numberText(o.shapeRotationAt(i)), numberText(n.shapeRotationAt(i)));
        note(SameReal(o.shapeScaleAt(i), n.shapeScaleAt(i)), "scale", numberText(o.shapeScaleAt(i)),
             numberText(n.shapeScaleAt(i)));
        // The texts are equal when both statuses match and, if both are eOk, the texts are the
        // same. Two dashes that both lack text are equal whatever the strings hold.
        note(oldStatus == newStatus && (oldStatus != Acad::eOk || SameText(oldText, newText)),
             "text", oldText, newText);
        const std::string style = dash + "style";
        all.take(noteRecords(style.c_str(), o.shapeStyleAt(i), n.shapeStyleAt(i)));
        // Of the dash properties, only the style reference can fail. A failure stops the loop
        // before the offset and before any later dash.
        if (all.failed) return Verdict::kFailed;
        const AcGePoint2d a = o.shapeOffsetAt(i), b = n.shapeOffsetAt(i);
        // Offsets are compared as 2D points and shown as "x,y".
        note(SamePoint2d(a, b), "offset", numberText(a.x) + "," + numberText(a.y),
             numberText(b.x) + "," + numberText(b.y));
    }
    return all.verdict();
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
    AllProperties all;
    // The description, scaled-to-fit flag and pattern length are noted before the dash count is
    // checked, so they are listed even when the counts differ.
    all.take(noteUnless(SameText(oldType->comments(), newType->comments()), "description",
                        oldType->comments(), newType->comments()));
    all.take(noteUnless(o.isScaledToFit() == n.isScaledToFit(), "scaled to fit",
                        yesNo(o.isScaledToFit()), yesNo(n.isScaledToFit())));
    all.take(noteUnless(SameReal(oldType->patternLength(), newType->patternLength()),
                        "pattern length", numberText(oldType->patternLength()),
                        numberText(newType->patternLength())));
    // Dashes are compared one by one only where both have as many.
    if (!noteUnless(oldType->numDashes() == newType->numDashes(), "number of dashes",
                    std::to_string(oldType->numDashes()), std::to_string(newType->numDashes())))
        return Verdict::kDifferent;
    // The dash counts are equal here, so the old count serves for both sides.
    all.take(compareDashes(o, n, oldType->numDashes(), location));
    return all.verdict();
}

// BYLAYER and BYBLOCK, matched by SameText, are left out of the old pass only; on the new pass
// they are kept.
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
    AllProperties all;
    // The font file and big font file names are compared by SameText.
    all.take(noteUnless(SameText(oldStyle->fileName(), newStyle->fileName()), "font file",
                        oldStyle->fileName(), newStyle->fileName()));
    all.take(noteUnless(SameText(oldStyle->bigFontFileName(), newStyle->bigFontFileName()),
                        "big font file", oldStyle->bigFontFileName(), newStyle->bigFontFileName()));
    // The flag bits are compared and shown as one number, not bit by bit.
    all.take(noteUnless(o.flagBits() == n.flagBits(), "text generation flags",
                        std::to_string(o.flagBits()), std::to_string(n.flagBits())));
    TextStyleFont oldFont, newFont;
    // Each side's font is read separately, and a failure is reported at kFontOld or kFontNew.
    // Properties already taken have been noted by then.
    if (!o.font(oldFont)) {
        FailTables(location + kFontOld);
        return Verdict::kFailed;
    }
    if (!n.font(newFont)) {
        FailTables(location + kFontNew);
        return Verdict::kFailed;
    }
    // Two styles that both lack a typeface are equal whatever their typeface strings hold.
    bool sameTypeface = oldFont.hasTypeface == newFont.hasTypeface &&
                        (!oldFont.hasTypeface || SameText(oldFont.typeface, newFont.typeface));
    all.take(noteUnless(sameTypeface, "typeface", oldFont.typeface, newFont.typeface));
    all.take(
        noteUnless(oldFont.bold == newFont.bold, "bold", yesNo(oldFont.bold), yesNo(newFont.bold)));
    all.take(noteUnless(oldFont.italic == newFont.italic, "italic", yesNo(oldFont.italic),
                        yesNo(newFont.italic)));
    all.take(noteUnless(oldFont.charset == newFont.charset, "character set",
                        std::to_string(oldFont.charset), std::to_string(newFont.charset)));
    all.take(noteUnless(oldFont.pitchAndFamily == newFont.pitchAndFamily, "pitch and family",
                        std::to_string(oldFont.pitchAndFamily),
                        std::to_string(newFont.pitchAndFamily)));
    all.take(noteUnless(oldStyle->isShapeFile() == newStyle->isShapeFile(), "shape file",
                        yesNo(oldStyle->isShapeFile()), yesNo(newStyle->isShapeFile())));
    all.take(noteUnless(o.isVertical() == n.isVertical(), "vertical", yesNo(o.isVertical()),
                        yesNo(n.isVertical())));
    // The angles are compared in radians but shown in degrees.
    all.take(noteUnless(SameReal(o.obliquingAngle(), n.obliquingAngle()), "oblique angle",
                        angleText(o.obliquingAngle()), angleText(n.obliquingAngle())));
    all.take(noteUnless(SameReal(oldStyle->textSize(), newStyle->textSize()), "height",
                        numberText(oldStyle->textSize()), numberText(newStyle->textSize())));
    // The width factor is the style's xScale.
    all.take(noteUnless(SameReal(oldStyle->xScale(), newStyle->xScale()), "width factor",
                        numberText(oldStyle->xScale()), numberText(newStyle->xScale())));
    return all.verdict();
}

// Serves either pass. A record that is not a text style fails at kWrongClass with Skip::kFailed;
// shape-file styles are left out.
Skip skipShapeFiles(AcDbSymbolTableRecord* record, const std::string&, Pass, int location) {
    auto* style = AcDbTextStyleTableRecord::cast(record);
    if (!style) {
        FailTables(location + kWrongClass);
        return Skip::kFailed;
    }
    return style->isShapeFile() ? Skip::kSkip : Skip::kKeep;
}

}  // namespace

// Dimension styles skip no entries, so their skip function is null.
int CompareDimStyleTable() {
    return CompareSymbolTable({"\n[DIMSTYLES]\n", "Dimension styles", kLocDimStyleTable,
                               OpenTable<AcDbDimStyleTable>, nullptr, compareDimStyles});
}

// Layers also skip nothing and compare colour, lineweight and linetype.
int CompareLayerTable() {
    return CompareSymbolTable({"\n[LAYERS]\n", "Layers", kLocLayerTable, OpenTable<AcDbLayerTable>,
                               nullptr, compareLayers});
}

// Linetypes leave out BYLAYER and BYBLOCK on the old pass.
int CompareLinetypeTable() {
    return CompareSymbolTable({"\n[LINETYPES]\n", "Linetypes", kLocLinetypeTable,
                               OpenTable<AcDbLinetypeTable>, skipByLayerAndByBlock,
                               compareLinetypes});
}

// Text styles leave out shape files.
int CompareTextStyleTable() {
    return CompareSymbolTable({"\n[TEXTSTYLES]\n", "Text styles", kLocTextStyleTable,
                               OpenTable<AcDbTextStyleTable>, skipShapeFiles, compareTextStyles});
}
