// References to records compared by the names of the records they point to: ids of
// two databases never compare equal themselves.
#include "tables_common.h"

// Two null ids are equal and a single null id differs, without opening anything. Otherwise both
// records are opened for read, their names are compared with SameText, and both are closed. A
// failed open, name read or close reports its own location and answers kFailed instead of a
// verdict.
Verdict SameRecordName(AcDbObjectId oldId, AcDbObjectId newId) {
    if (oldId.isNull() && newId.isNull()) return Verdict::kEqual;
    if (oldId.isNull() || newId.isNull()) return Verdict::kDifferent;

    AcDbSymbolTableRecord* raw = nullptr;
    if (acdbOpenObject(raw, oldId, AcDb::kForRead) != Acad::eOk) {
        FailTables(kLocSameRecordOpenOld);
        return Verdict::kFailed;
    }
    OpenObject<AcDbSymbolTableRecord> oldRecord(raw);
    if (acdbOpenObject(raw, newId, AcDb::kForRead) != Acad::eOk) {
        FailTables(kLocSameRecordOpenNew);
        return Verdict::kFailed;
    }
    OpenObject<AcDbSymbolTableRecord> newRecord(raw);

    std::string oldName, newName;
    if (oldRecord->getName(oldName) != Acad::eOk) {
        FailTables(kLocSameRecordNameOld);
        return Verdict::kFailed;
    }
    if (newRecord->getName(newName) != Acad::eOk) {
        FailTables(kLocSameRecordNameNew);
        return Verdict::kFailed;
    }
    // The verdict is taken while both records are open; the closes that follow can still turn it
    // into kFailed.
    bool same = SameText(oldName, newName);
    if (oldRecord.close() != Acad::eOk) {
        FailTables(kLocSameRecordCloseOld);
        return Verdict::kFailed;
    }
    if (newRecord.close() != Acad::eOk) {
        FailTables(kLocSameRecordCloseNew);
        return Verdict::kFailed;
    }
    return same ? Verdict::kEqual : Verdict::kDifferent;
}

// Follows the same steps as SameRecordName for multiline styles, which are opened as
// AcDbMlineStyle and give their name through name() rather than getName.
Verdict SameMlineStyleName(AcDbObjectId oldId, AcDbObjectId newId) {
    if (oldId.isNull() && newId.isNull()) return Verdict::kEqual;
    if (oldId.isNull() || newId.isNull()) return Verdict::kDifferent;

    AcDbMlineStyle* raw = nullptr;
    if (acdbOpenObject(raw, oldId, AcDb::kForRead) != Acad::eOk) {
        FailTables(kLocSameMlineOpenOld);
        return Verdict::kFailed;
    }
    OpenObject<AcDbMlineStyle> oldStyle(raw);
    if (acdbOpenObject(raw, newId, AcDb::kForRead) != Acad::eOk) {
        FailTables(kLocSameMlineOpenNew);
        return Verdict::kFailed;
    }
    OpenObject<AcDbMlineStyle> newStyle(raw);

    bool same = SameText(oldStyle->name(), newStyle->name());
    if (oldStyle.close() != Acad::eOk) {
        FailTables(kLocSameMlineCloseOld);
        return Verdict::kFailed;
    }
    if (newStyle.close() != Acad::eOk) {
        FailTables(kLocSameMlineCloseNew);
        return Verdict::kFailed;
    }
    return same ? Verdict::kEqual : Verdict::kDifferent;
}

// Answers "none" for a null id, an empty string when the record will not open, and otherwise the
// record's name. Nothing is reported to FailTables here.
std::string RecordNameText(AcDbObjectId id) {
    if (id.isNull()) return "none";
    AcDbSymbolTableRecord* raw = nullptr;
    if (acdbOpenObject(raw, id, AcDb::kForRead) != Acad::eOk) return {};
    OpenObject<AcDbSymbolTableRecord> record(raw);
    std::string name;
    record->getName(name);
    return name;
}
