/*
 * Stores chosen LISP text variables in the drawing and sets them again when the drawing is opened.
 * RecordMarkupVariables builds one resbuf chain of alternating name (group 1) and text (group 2)
 * entries and saves it as an Xrecord under kMarkupRecordKey in the named-object dictionary.
 * RestoreMarkupVariables reads that chain back and walks it two links at a time. Every chain taken
 * from the host is released through Chain.
 */
#include "UI_markup_record.h"

#include <memory>
#include <string>

#include "UI_overlay_open.h"
#include "UI_util.h"
#include "arxhost/aced.h"
#include "arxhost/db.h"
#include "arxhost/docman.h"

namespace {

// Failure locations of this file within the unit UI_open (700..799).
enum RecordLocation : int {
    kLocReadVariable = 701,
    kLocDictionary = 702,
    kLocRecord = 703,
    kLocRecordClose = 704,
};

bool Fail(int location) {
    ReportInternalError(kUnitUiOpen, location);
    return false;
}

// Lets a unique_ptr free a whole resbuf chain with acutRelRb.
struct ChainDeleter {
    void operator()(resbuf* chain) const { acutRelRb(chain); }
};
using Chain = std::unique_ptr<resbuf, ChainDeleter>;

// Each variable is two groups: its name (1) and its text (2).
constexpr int kNameGroup = 1, kValueGroup = 2;

resbuf* TextGroup(int code, const char* text) { return acutBuildList(code, text, 0); }

}  // namespace

bool RecordMarkupVariables(AcDbDatabase* database, std::initializer_list<const char*> names) {
    Chain chain;
    resbuf* tail = nullptr;
    // Links each new group after the last one, and the first group becomes the head that chain
    // owns; a null group, from a failed build, is refused so the caller can report it.
    auto append = [&](resbuf* group) {
        if (!group) return false;
        if (tail)
            tail->rbnext = group;
        else
            chain.reset(group);
        tail = group;
        return true;
    };
    for (const char* name : names) {
        resbuf* raw = nullptr;
        if (acedGetSym(name, &raw) != RTNORM) return Fail(kLocReadVariable);
        Chain value(raw);
        // A variable that is unset, is not a string or has no text is left out of the record.
        if (!value || value->restype != RTSTR || !value->resval.rstring) continue;
        if (!append(TextGroup(kNameGroup, name)) ||
            !append(TextGroup(kValueGroup, value->resval.rstring)))
            return Fail(kLocReadVariable);
    }
    // When no variable holds text, nothing is written and the dictionary is not opened.
    if (!chain) return true;

    OpenedObject<AcDbDictionary> dictionary;
    if (database->getNamedObjectsDictionary(dictionary.slot(), AcDb::kForWrite) != Acad::eOk)
        return Fail(kLocDictionary);
    auto record = std::make_unique<AcDbXrecord>();
    if (record->setFromRbChain(*chain) != Acad::eOk) return Fail(kLocRecord);
    AcDbObjectId id;
    if (dictionary->setAt(kMarkupRecordKey, record.get(), id) != Acad::eOk) return Fail(kLocRecord);
    // The database owns the record now; it is open for write until closed.
    if (record.release()->close() != Acad::eOk) return Fail(kLocRecordClose);
    return dictionary.close() == Acad::eOk || Fail(kLocDictionary);
}

void RestoreMarkupVariables(AcApDocument* document) {
    AcDbDatabase* database = document ? document->database() : nullptr;
    if (!database) return;
    OpenedObject<AcDbDictionary> dictionary;
    if (database->getNamedObjectsDictionary(dictionary.slot(), AcDb::kForRead) != Acad::eOk) return;
    OpenedObject<AcDbObject> object;
    if (dictionary->getAt(kMarkupRecordKey, object.slot(), AcDb::kForRead) != Acad::eOk) return;
    auto* record = AcDbXrecord::cast(object.get());
    resbuf* raw = nullptr;
    if (!record || record->rbChain(&raw) != Acad::eOk) return;
    Chain chain(raw);
    // Steps over pairs: rb is the name and rb->rbnext its value; a last name without a value ends
    // the loop.
    for (const resbuf* rb = chain.get(); rb && rb->rbnext; rb = rb->rbnext->rbnext) {
        const resbuf* value = rb->rbnext;
        // The first pair that is not a name followed by a value stops the restore; pairs before it
        // stay set.
        if (rb->restype != kNameGroup || value->restype != kValueGroup || !rb->resval.rstring ||
            !value->resval.rstring)
            return;
        // Copied into a one-element chain, so acedPutSym gets a single string rather than the rest
        // of the record's chain.
        Chain text(acutBuildList(RTSTR, value->resval.rstring, 0));
        if (text) acedPutSym(rb->resval.rstring, text.get());
    }
}
