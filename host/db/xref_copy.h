// Copies of an external drawing's objects into the drawing that references it: its
// symbols as dependent or bound records, and, when binding, the entities of its model
// space with the blocks and objects they use. Copies get new handles; handles and
// symbol names inside them are translated to the copies.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/db_impl.h"

namespace arxhost::db {

enum class SymbolNaming {
    Dependent,  // "BLOCK|NAME", flags 16 and 32: the overlay's view of the file's symbols
    Bound,      // "BLOCK$0$NAME": bound for good
    Insert,     // the file's own names; the host's records of those names win
};

class XrefCopier {
  public:
    // `block` is the host's block record of the external reference, named `blockName`.
    XrefCopier(DbImpl& host, DbImpl& xref, ObjStub* block, SymbolNaming naming);

    // Overlay (dependent naming): the records only. Bind: the records, then the model
    // space's entities into `block`; dependent records left over from the overlay whose
    // symbol the file no longer has are erased.
    void run();

  private:
    struct Copy {
        ObjStub* src;
        ObjStub* dst;
    };
    struct PendingEntry {
        ObjStub* dict;
        std::string key;
        int code;
        ObjStub* value;
    };

    void takeHostNames();
    void planRecords(TableKind kind);
    void planRecord(TableKind kind, ObjStub* rec);
    void mapOnly(TableKind kind, ObjStub* src, ObjStub* dst);
    ObjStub* copyRecord(TableKind kind, ObjStub* src, const std::string& name, ObjStub* reuse);
    void planEntities(ObjStub* srcOwner, ObjStub* dstOwner);
    ObjStub* cloneObject(ObjStub* src, ObjStub* dstOwner);
    void scan(Copy c);  // by value: scanning adds to copies_
    void resolve(ObjStub* target, const Copy& referrer, int code);
    void resolveNamedObject(ObjStub* target);
    void eraseStaleDependents();
    // The copy's packed groups: handles and symbol names translated to the host's.
    void translate(const Copy& c, std::string& out) const;
    std::string boundName(TableKind kind, const std::string& name) const;
    std::string anonymousName(const std::string& name);
    void applyPendingEntries();

    DbImpl& dst_;
    DbImpl& src_;
    ObjStub* block_;
    std::string prefix_;
    SymbolNaming naming_;

    std::unordered_map<const ObjStub*, ObjStub*> map_;       // xref object -> host object
    std::vector<Copy> copies_;                               // host objects whose groups are copies
    std::unordered_map<const ObjStub*, std::string> names_;  // host record -> its new name
    // Per table: upper-case xref name -> host name, and the host's names in use.
    std::map<std::string, std::string> symbolNames_[static_cast<int>(TableKind::Count)];
    std::set<std::string> taken_[static_cast<int>(TableKind::Count)];
    std::map<std::string, int> anonymousCounters_;
    std::set<const ObjStub*> reused_;  // dependent records carried over from the overlay
    std::vector<PendingEntry> pending_;
    std::map<std::pair<const ObjStub*, std::string>, ObjStub*> pendingIndex_;
};

// The entries of a dictionary: name, reference code (350/360) and target handle.
struct DictEntry {
    std::string name;
    int code;
    std::uint64_t handle;
};
std::vector<DictEntry> dictionaryEntries(const DbImpl& db, const ObjStub* dict);

// Whether a group code holds a handle that copying translates (soft and hard pointers and
// owners; 320-329 are taken as they are).
inline bool isTranslatedHandleCode(int code) {
    return (code >= 330 && code <= 369) || (code >= 390 && code <= 399) || code == 480 ||
           code == 481;
}

}  // namespace arxhost::db
