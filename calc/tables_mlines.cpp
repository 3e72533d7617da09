// Multiline styles: the entries of the multiline style dictionary, named by their keys.
#include <memory>

#include "summary_report.h"
#include "tables_common.h"
#include "tables_record_views.h"

namespace {

// Every failure in this file reports kLoc plus one offset below, so each step that can fail has
// its own location.
constexpr int kLoc = kLocMlineStyles;
enum MlineOffset : int {
    kOpenOldDictionary = 1,
    kOpenNewDictionary = 2,
    kOldIterator = 3,
    kOldEntry = 4,
    kCloseNewEntry = 7,
    kCloseOldEntry = 8,
    kNewIterator = 9,
    kCloseOldDictionary = 14,
    kCloseNewDictionary = 15,
    kNotAStyle = 16,
    kGroupList = 20,
    kElementOld = 21,
    kElementNew = 22,
};

// Walks elements 0 to count-1 of both styles by index. The offset uses the SameReal tolerance, the
// color is compared by its color index only, and the linetype is compared by the name of its
// record because ids of two databases never match. The first difference or failure ends the walk;
// a count of 0 answers kEqual.
Verdict compareElements(const AcDbMlineStyle* o, const AcDbMlineStyle* n, int count) {
    for (int i = 0; i < count; ++i) {
        double oldOffset = 0, newOffset = 0;
        AcCmColor oldColor, newColor;
        AcDbObjectId oldLinetype, newLinetype;
        if (o->getElementAt(i, oldOffset, oldColor, oldLinetype) != Acad::eOk) {
            FailTables(kLoc + kElementOld);
            return Verdict::kFailed;
        }
        if (n->getElementAt(i, newOffset, newColor, newLinetype) != Acad::eOk) {
            FailTables(kLoc + kElementNew);
            return Verdict::kFailed;
        }
        if (!SameReal(oldOffset, newOffset) || oldColor.colorIndex() != newColor.colorIndex())
            return Verdict::kDifferent;
        // kFailed from the name lookup is passed up as it stands, like kDifferent.
        Verdict linetype = SameRecordName(oldLinetype, newLinetype);
        if (linetype != Verdict::kEqual) return linetype;
    }
    return Verdict::kEqual;
}

// The scalar checks run first, and the element count is one of them, so the elements are walked
// only when both styles have the same number of them.
Verdict compareStyles(const AcDbMlineStyle* o, const AcDbMlineStyle* n) {
    // Flags, angles and description come from the DXF groups because AcDbMlineStyle has no
    // accessors for them.
    MlineStyleView ov(o), nv(n);
    if (!ov.valid() || !nv.valid()) {
        FailTables(kLoc + kGroupList);
        return Verdict::kFailed;
    }
    bool equal = ov.endInnerArcs() == nv.endInnerArcs() && ov.endRoundCap() == nv.endRoundCap() &&
                 ov.endSquareCap() == nv.endSquareCap() && ov.filled() == nv.filled() &&
                 ov.showMiters() == nv.showMiters() && ov.startInnerArcs() == nv.startInnerArcs() &&
                 ov.startRoundCap() == nv.startRoundCap() &&
                 ov.startSquareCap() == nv.startSquareCap() && o->fillColor() == n->fillColor() &&
                 o->numElements() == n->numElements() && SameReal(ov.endAngle(), nv.endAngle()) &&
                 SameReal(ov.startAngle(), nv.startAngle()) &&
                 SameText(ov.description(), nv.description()) && SameText(o->name(), n->name());
    if (!equal) return Verdict::kDifferent;
    // The counts are equal at this point, so the old count indexes the new style's elements too.
    return compareElements(o, n, o->numElements());
}

// Answers the object as a multiline style. Any other kind of object is closed here, so the caller
// only has to close what comes back; a null object closes nothing and answers null.
AcDbMlineStyle* asStyle(AcDbObject* object) {
    AcDbMlineStyle* style = AcDbMlineStyle::cast(object);
    if (!style && object) object->close();
    return style;
}

// First pass: each old entry is looked up by its key in the new dictionary. A missing new entry
// counts as deleted; otherwise the two styles are compared and counted as changed or unchanged.
int compareOldStyles(AcDbDictionary* oldDictionary, AcDbDictionary* newDictionary,
                     CollectionCounts& counts) {
    std::unique_ptr<AcDbDictionaryIterator> it(oldDictionary->newIterator());
    if (!it) return FailTables(kLoc + kOldIterator);
    for (; !it->done(); it->next()) {
        std::string name = it->name();
        AcDbObject* raw = nullptr;
        if (it->getObject(raw, AcDb::kForRead) != Acad::eOk) return FailTables(kLoc + kOldEntry);
        // An entry that is not a multiline style has already been closed by asStyle and stops the
        // whole comparison.
        OpenObject<AcDbMlineStyle> oldStyle(asStyle(raw));
        if (!oldStyle) return FailTables(kLoc + kNotAStyle);

        // Cleared so that a getAt which fails without writing its out parameter hands asStyle
        // null.
        raw = nullptr;
        // A lookup that fails for whatever reason means the entry is gone.
        OpenObject<AcDbMlineStyle> newStyle;
        if (newDictionary->getAt(name.c_str(), raw, AcDb::kForRead) == Acad::eOk)
            newStyle.reset(asStyle(raw));
        if (!newStyle) {
            ReportDeleted(counts, name);
        } else {
            Verdict verdict = compareStyles(oldStyle.get(), newStyle.get());
            // compareStyles has already reported where it failed, so 0 is returned without another
            // FailTables call.
            if (verdict == Verdict::kFailed) return 0;
            ReportCompared(counts, name, verdict == Verdict::kEqual);
            if (newStyle.close() != Acad::eOk) return FailTables(kLoc + kCloseNewEntry);
        }
        // Deleted entries reach this close too, so the old style is closed on every path that does
        // not fail.
        if (oldStyle.close() != Acad::eOk) return FailTables(kLoc + kCloseOldEntry);
    }
    return 1;
}

// Second pass: only the keys are needed, so no entry is opened. A key the old dictionary lacks
// counts as added; keys in both dictionaries were already counted by the first pass.
int findAddedStyles(AcDbDictionary* oldDictionary, AcDbDictionary* newDictionary,
                    CollectionCounts& counts) {
    std::unique_ptr<AcDbDictionaryIterator> it(newDictionary->newIterator());
    if (!it) return FailTables(kLoc + kNewIterator);
    for (; !it->done(); it->next()) {
        std::string name = it->name();
        if (!oldDictionary->has(name.c_str())) ReportAdded(counts, name);
    }
    return 1;
}

}  // namespace

// Writes the section heading, opens both multiline style dictionaries for read, and runs both
// passes into one set of counts. It then closes the dictionaries and writes one summary row,
// answering 1 when every step succeeded.
int CompareMlineStyles() {
    CalcModuleState& state = CalcState();
    WriteDetail("\n[MLINESTYLES]\n");

    AcDbDictionary* raw = nullptr;
    // A missing old database fails at the same location as a dictionary that will not open.
    if (!state.job.oldDb || state.job.oldDb->getMLStyleDictionary(raw, AcDb::kForRead) != Acad::eOk)
        return FailTables(kLoc + kOpenOldDictionary);
    OpenObject<AcDbDictionary> oldDictionary(raw);
    // raw now belongs to oldDictionary; clearing it means a failed open of the new dictionary
    // cannot leave that pointer behind.
    raw = nullptr;
    if (!state.job.newDb || state.job.newDb->getMLStyleDictionary(raw, AcDb::kForRead) != Acad::eOk)
        return FailTables(kLoc + kOpenNewDictionary);
    OpenObject<AcDbDictionary> newDictionary(raw);

    CollectionCounts counts;
    if (!compareOldStyles(oldDictionary.get(), newDictionary.get(), counts)) return 0;
    if (!findAddedStyles(oldDictionary.get(), newDictionary.get(), counts)) return 0;

    // The dictionaries are closed only after both passes, since each pass iterates one dictionary
    // and looks names up in the other.
    if (oldDictionary.close() != Acad::eOk) return FailTables(kLoc + kCloseOldDictionary);
    if (newDictionary.close() != Acad::eOk) return FailTables(kLoc + kCloseNewDictionary);
    WriteTableRow("Multiline Styles", counts.added, counts.changed, counts.deleted,
                  counts.unchanged);
    return 1;
}
