/*
 * Saves a database as DXF text. A Writer emits the header, classes, tables, blocks, entities,
 * objects and then any raw sections kept from loading, and passes each group to an Output that
 * fills a 1 MiB buffer with code and value lines and writes it to a file descriptor. saveDxf
 * writes into a temporary file beside the target and syncs it. It may hard-link the old file as a
 * .bak backup, then renames the temporary file over the target. Erased objects are skipped, and
 * references to them are dropped from reactor lists, dictionaries, sortents tables and groups.
 * After a save, the file's identity and the drawing's state are remembered, so saving an unchanged
 * drawing to an unchanged file writes nothing.
 */
#include "db/dxf_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>

#include "arxhost/dbents.h"
#include "arxhost/dbsymtb.h"
#include "db/header_table.h"

namespace arxhost::dxf {

using db::DbImpl;
using db::ObjStub;
using db::TableKind;
using db::Tag;

// Names header variables that writeHeader leaves out unless the database stores a value for them.
bool isUnwrittenHeaderVariable(std::string_view name) {
    // std::less<> makes the lookup transparent: a string_view is compared without building a
    // std::string.
    static const std::set<std::string, std::less<>> names = {"$DRAGMODE", "$DELOBJ",   "$DIMFIT",
                                                             "$DIMUNIT",  "$BLIPMODE", "$ATTREQ",
                                                             "$ISOLINES", "$FACETRES", "$PELLIPSE"};
    return names.count(name) != 0;
}

namespace {

// Group codes as DXF files print them: right-aligned in three columns, then a line break.
struct CodeText {
    // Eight bytes so that putCode can copy a whole 8-byte block. The longest text is "1071\n" (5
    // bytes) plus snprintf's terminator. length counts the bytes without the terminator.
    char text[8];
    std::uint8_t length;
};
// Built once on first use. It covers codes -5 through 1071 at index code+5: code 0 sits at index 5
// as "  0\n" with length 4, and code 1071 at index 1076 as "1071\n" with length 5.
const std::array<CodeText, 1077>& codeTexts() {
    static const auto t = [] {
        std::array<CodeText, 1077> a{};
        for (int c = -5; c <= 1071; ++c) {
            CodeText& ct = a[static_cast<std::size_t>(c + 5)];
            int n = std::snprintf(ct.text, sizeof ct.text, "%3d\n", c);
            ct.length = static_cast<std::uint8_t>(n);
        }
        return a;
    }();
    return t;
}

// Writes through a buffer of its own: one memcpy per code and per value.
class Output {
  public:
    explicit Output(int fd) : fd_(fd), buf_(new char[kSize]) {}
    void group(int code, std::string_view value) {
        // The 16 spare bytes cover the code text, including putCode's 8-byte copy, and the value's
        // line break. For example, with n_ at kSize-10 and a 5-byte value the buffer is flushed
        // first. A value that cannot fit even an empty buffer goes out in pieces.
        if (n_ + value.size() + 16 > kSize) {
            flush();
            if (value.size() + 16 > kSize) return bigGroup(code, value);
        }
        // A failed copy has already put the code, and possibly part of the value, into the buffer
        // beyond n_. Going back to start lets the caret-encoded value overwrite those bytes.
        std::size_t start = n_;
        putCode(code);
        // A line break inside a value would split the record: those are caret-encoded.
        if (!copyWithoutLineBreak(value)) {
            n_ = start;
            putCode(code);
            return caretValue(value);
        }
    }
    // A handle's group, its value written as hexadecimal digits in capitals.
    void handleGroup(int code, std::uint64_t handle) {
        char digits[20];
        std::size_t n = 0;
        // Digits come out least significant first and are then reversed: handle 0x2A gives "A2",
        // then "2A". The do-while makes handle 0 give "0". Twenty bytes hold the 16 digits of any
        // 64-bit value.
        do {
            digits[n++] = "0123456789ABCDEF"[handle & 15];
            handle >>= 4;
        } while (handle);
        char text[20];
        for (std::size_t i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
        group(code, std::string_view(text, n));
    }
    // Loops over partial writes and retries after EINTR. A zero or negative result marks the
    // Output failed and records the error text. The flag stays set: later flushes write nothing,
    // yet still empty the buffer, so groups added after a failure are discarded.
    bool flush() {
        std::size_t done = 0;
        while (done < n_ && !failed_) {
            ssize_t w = ::write(fd_, buf_.get() + done, n_ - done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                failed_ = true;
                error_ = std::strerror(errno);
                break;
            }
            done += static_cast<std::size_t>(w);
        }
        n_ = 0;
        return !failed_;
    }
    bool failed() const { return failed_; }
    const std::string& error() const { return error_; }

  private:
    // 1 MiB: groups collect here and reach the file only on flush.
    static constexpr std::size_t kSize = 1u << 20;

    void putCode(int code) {
        if (code >= -5 && code <= 1071) {
            const CodeText& ct = codeTexts()[static_cast<std::size_t>(code + 5)];
            // Always copies all 8 bytes but advances only by the text's length. The stray bytes
            // are overwritten by the value that follows, and group's 16-byte margin keeps the copy
            // inside the buffer.
            std::memcpy(buf_.get() + n_, ct.text, 8);
            n_ += ct.length;
        } else {
            // Codes outside the table are formatted without padding, bounded to 16 bytes.
            n_ += static_cast<std::size_t>(std::snprintf(buf_.get() + n_, 16, "%d\n", code));
        }
    }

    // Copies the value and its line's break into the buffer, looking for line breaks in
    // the same pass; false (with the buffer's end left as it was) when there is one. Most
    // values are a few characters long: they are moved in words of up to eight bytes
    // (a short value's first and last word overlap), where a byte equal to a line break
    // turns to zero. Bytes a word does not fill are zero and never match.
    // A value's first and last word side by side in one number, for the search below.
    template <class Word>
    static std::uint64_t bothWords(std::pair<Word, Word> w) {
        // The second word goes above the first. Two 16-bit words fill the low 32 bits and leave
        // the rest zero, and the padding never matches a line break.
        return w.first | static_cast<std::uint64_t>(w.second) << (8 * sizeof(Word));
    }

    bool copyWithoutLineBreak(std::string_view v) {
        char* out = buf_.get() + n_;
        const char* in = v.data();
        std::size_t size = v.size();
        // Long values are searched with memchr, one pass per break character, before a single
        // memcpy.
        if (size > 64) {
            if (std::memchr(in, '\n', size) || std::memchr(in, '\r', size)) return false;
            std::memcpy(out, in, size);
        } else {
            // zeroBytes sets a byte's high bit when that byte is zero. XOR with a word of repeated
            // '\n' or '\r' turns each matching byte into zero. A byte 0x0A gives 0x0A^0x0A = 0, so
            // breaks() is nonzero exactly when some byte is a line break.
            constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
            auto breaks = [](std::uint64_t w) {
                auto zeroBytes = [](std::uint64_t x) { return (x - kOnes) & ~x & kHigh; };
                return zeroBytes(w ^ (kOnes * '\n')) | zeroBytes(w ^ (kOnes * '\r'));
            };
            std::uint64_t found = 0;
            if (size >= 8) {
                std::uint64_t w;
                // Whole 8-byte words first. The last word, taken from the value's end, covers the
                // tail. For size 13 that is bytes 0–7 and then 5–12, so bytes 5–7 are copied and
                // tested twice.
                for (std::size_t i = 0; i + 8 <= size; i += 8) {
                    std::memcpy(&w, in + i, 8);
                    std::memcpy(out + i, &w, 8);
                    found |= breaks(w);
                }
                std::memcpy(&w, in + size - 8, 8);
                std::memcpy(out + size - 8, &w, 8);
                found |= breaks(w);
            } else if (size >= 4) {
                found = breaks(bothWords(db::copyEnds<std::uint32_t>(in, out, size)));
            } else if (size >= 2) {
                found = breaks(bothWords(db::copyEnds<std::uint16_t>(in, out, size)));
            } else if (size == 1) {
                // Widened through unsigned char so the seven padding bytes are zero.
                out[0] = in[0];
                found = breaks(static_cast<unsigned char>(in[0]));
            }
            if (found) return false;
        }
        // The break always follows the value. With size 0 nothing is copied and found stays zero,
        // so an empty value becomes just "\n". n_ advances only here, after no break was found.
        out[size] = '\n';
        n_ += size + 1;
        return true;
    }

    // '\n' becomes "^J" and '\r' becomes "^M": "a\r\nb" is written as "a^M^Jb". The encoded text
    // is longer than the value, so it gets its own room check. bigText splits it if even an empty
    // buffer is too small.
    void caretValue(std::string_view value) {
        std::string enc;
        for (char c : value) {
            if (c == '\n')
                enc += "^J";
            else if (c == '\r')
                enc += "^M";
            else
                enc += c;
        }
        if (n_ + enc.size() + 1 > kSize) flush();
        bigText(enc);
    }
    void bigGroup(int code, std::string_view value) {
        // group with an empty value writes the code line plus one "\n"; removing that "\n" lets
        // the value's text start the next line.
        group(code, std::string_view());  // the code and an empty line...
        --n_;                             // ...without that line's break
        bigText(value);
    }
    // A value longer than the buffer goes out in pieces.
    void bigText(std::string_view v) {
        while (!v.empty()) {
            // One byte is always held back, so the closing break fits after the last piece. A 2.5
            // MiB value from an empty buffer goes out as two pieces of kSize-1 bytes and then the
            // rest.
            std::size_t room = kSize - n_ - 1;
            std::size_t take = std::min(room, v.size());
            std::memcpy(buf_.get() + n_, v.data(), take);
            n_ += take;
            v.remove_prefix(take);
            if (!v.empty()) flush();
        }
        buf_[n_++] = '\n';
    }

    // The descriptor is not closed here; saveDxf owns it.
    int fd_;
    std::unique_ptr<char[]> buf_;
    std::size_t n_ = 0;
    bool failed_ = false;
    std::string error_;
};

class Writer {
  public:
    Writer(DbImpl& db, Output& out) : db_(db), out_(out) {}

    void write() {
        // The order of the sections here is the order in the file.
        writeHeader();
        writeClasses();
        writeTables();
        writeBlocks();
        writeEntities();
        writeObjects();
        // Sections kept raw from loading follow OBJECTS in their stored order. CLASSES is skipped
        // because writeClasses already wrote it.
        for (const auto& raw : db_.rawSections) {
            if (raw.name == "CLASSES") continue;
            section(raw.name);
            for (const Tag& t : raw.tags) out_.group(t.code, t.value);
            endsec();
        }
        out_.group(0, "EOF");
    }

  private:
    void section(std::string_view name) {
        out_.group(0, "SECTION");
        out_.group(2, name);
    }
    void endsec() { out_.group(0, "ENDSEC"); }

    void writeHeader() {
        section("HEADER");
        std::set<std::string> written;
        // $ACADVER and $HANDSEED are generated rather than copied: the version is fixed, and the
        // seed comes from the database's next handle. A stored variable is copied from its name up
        // to the next code 9. Otherwise its default is split into parts with codes stepping by 10:
        // a default of three parts for code 10 is written as 10, 20 and 30.
        auto emitVar = [&](const std::string& name) {
            written.insert(name);
            out_.group(9, name);
            if (name == "$ACADVER") return out_.group(1, "AC1027");
            if (name == "$HANDSEED") return out_.group(5, db::formatHandle(db_.nextHandle));
            std::size_t i = db_.headerValue(name);
            if (i != std::string::npos) {
                for (; i < db_.header.size() && db_.header[i].code != 9; ++i)
                    out_.group(db_.header[i].code, db_.header[i].value);
                return;
            }
            const db::HeaderVarInfo* info = db::headerVarInfo(name);
            std::vector<std::string> parts = db::splitDefault(info->dflt);
            for (std::size_t k = 0; k < parts.size(); ++k)
                out_.group(info->code + static_cast<int>(k) * 10, parts[k]);
        };
        for (const db::HeaderVarInfo& v : db::headerVarTable()) {
            bool stored = db_.headerValue(v.name) != std::string::npos;
            // Each name is written at most once. A variable from the list above is written only
            // when the database stores it.
            if ((isUnwrittenHeaderVariable(v.name) && !stored) || written.count(v.name)) continue;
            // Variables that repeat or appear only on condition are written when present.
            bool conditional =
                std::strcmp(v.name, "$CUSTOMPROPERTYTAG") == 0 ||
                std::strcmp(v.name, "$CUSTOMPROPERTY") == 0 ||
                std::strcmp(v.name, "$CEPSNID") == 0 || std::strcmp(v.name, "$DRAGVS") == 0 ||
                (v.kind == db::HeaderKind::Handle && std::strcmp(v.name, "$HANDSEED") != 0);
            if (conditional && db_.headerValue(v.name) == std::string::npos) continue;
            if (std::strcmp(v.name, "$CUSTOMPROPERTYTAG") == 0 ||
                std::strcmp(v.name, "$CUSTOMPROPERTY") == 0)
                continue;  // written in file order below
            emitVar(v.name);
        }
        // What the file had beyond the table (custom properties, newer variables), in order.
        for (std::size_t i = 0; i < db_.header.size(); ++i) {
            // Values follow a name up to the next code 9, so only code 9 tags start an entry.
            if (db_.header[i].code != 9) continue;
            const std::string& name = db_.header[i].value;
            bool custom = name == "$CUSTOMPROPERTYTAG" || name == "$CUSTOMPROPERTY";
            // Table variables never come through here, even ones the first loop left out. Custom
            // properties may repeat, so they bypass `written` and all come out in file order.
            if (!custom && (written.count(name) || db::headerVarInfo(name))) continue;
            out_.group(9, name);
            for (std::size_t j = i + 1; j < db_.header.size() && db_.header[j].code != 9; ++j)
                out_.group(db_.header[j].code, db_.header[j].value);
        }
        endsec();
    }

    void writeClasses() {
        // The section is written even when nothing was kept for it.
        section("CLASSES");
        for (const auto& raw : db_.rawSections)
            if (raw.name == "CLASSES")
                for (const Tag& t : raw.tags) out_.group(t.code, t.value);
        endsec();
    }

    // One object: type, handle, then its groups; references to erased objects dropped
    // where a container lists them.
    void object(const ObjStub* s, bool tableHead = false) {
        // The stub's tags are read packed from the arena. The first tag holds the object's type.
        db::PackedCursor c(db_.arena.at(s->tagRef), s->tagSize);
        db::TagRef t;
        if (!c.next(t)) return;
        out_.group(0, t.value);
        const ClassTraits& traits = traitsOf(s->cls);
        if (tableHead) {
            db::TagRef name;
            if (c.next(name)) {
                // A table head's handle goes after its name when code 2 comes first, and otherwise
                // before the first tag.
                if (name.code == 2) {
                    out_.group(2, name.value);
                    out_.handleGroup(5, s->handle);
                } else {
                    out_.handleGroup(5, s->handle);
                    out_.group(name.code, name.value);
                }
            }
        } else {
            // Dimension style records carry their handle in group 105; all other objects use group
            // 5.
            out_.handleGroup(traits.dimstyle ? 105 : 5, s->handle);
        }
        // Only dictionaries, sortents tables and groups need their top-level lists filtered.
        bool filter = traits.dictionary || traits.sortents || traits.group;
        int depth = 0;
        bool reactors = false;
        std::string_view pendingKey;
        bool havePendingKey = false;
        while (c.next(t)) {
            // depth counts open 102 brace groups. reactors is true only inside "{ACAD_REACTORS",
            // where a 330 naming an erased object is dropped.
            if (t.code == 102) {
                if (!t.value.empty() && t.value[0] == '{') {
                    ++depth;
                    reactors = t.value == "{ACAD_REACTORS";
                } else if (t.value == "}") {
                    --depth;
                    reactors = false;
                }
            }
            if (depth > 0 && reactors && t.code == 330 && isErasedRef(t.value)) continue;
            if (filter && depth == 0) {
                // Dictionary entries come as 3 then 350/360: hold the name back until
                // its reference shows whether the entry survives.
                if (t.code == 3 && traits.dictionary) {
                    // A second name arriving before any reference sends out the earlier name
                    // unchanged.
                    if (havePendingKey) out_.group(3, pendingKey);
                    pendingKey = t.value;
                    havePendingKey = true;
                    continue;
                }
                // 3 "A" followed by 350 "1F": both are dropped when 1F is erased, and both are
                // written when it is not.
                if (havePendingKey && (t.code == 350 || t.code == 360)) {
                    havePendingKey = false;
                    if (isErasedRef(t.value)) continue;
                    out_.group(3, pendingKey);
                    out_.group(t.code, t.value);
                    continue;
                }
                // Any other tag after a held name writes the name first, so the order of the
                // groups is kept.
                if (havePendingKey) {
                    out_.group(3, pendingKey);
                    havePendingKey = false;
                }
                // A 331 entity handle and the tag after it form one pair, and both are dropped
                // when the entity is erased. A 331 with nothing after it is dropped if erased, and
                // otherwise written below.
                if (traits.sortents && t.code == 331) {
                    db::TagRef sortHandle;
                    bool gone = isErasedRef(t.value);
                    if (c.next(sortHandle)) {
                        if (gone) continue;
                        out_.group(331, t.value);
                        out_.group(sortHandle.code, sortHandle.value);
                        continue;
                    }
                    if (gone) continue;
                }
                if (traits.group && t.code == 340 && isErasedRef(t.value)) continue;
            }
            out_.group(t.code, t.value);
        }
        // A name still held when the tags end is written as it stood.
        if (havePendingKey) out_.group(3, pendingKey);
    }

    // What a save treats apart, by class, worked out once per class: entities of many
    // classes come mixed.
    struct ClassTraits {
        bool known = false, dimstyle = false, dictionary = false, sortents = false, group = false;
    };
    // Computed on the first use of each class number and cached. The vector grows on demand to the
    // highest number seen.
    const ClassTraits& traitsOf(ObjStub::ClassRef ref) {
        if (ref.number >= traits_.size()) traits_.resize(ref.number + 1u);
        ClassTraits& t = traits_[ref.number];
        if (!t.known) {
            const AcRxClass* cls = ref;
            t.known = true;
            t.dimstyle = cls == AcDbDimStyleTableRecord::desc();
            t.dictionary = cls->isDerivedFrom(AcDbDictionary::desc());
            t.sortents = cls == AcDbSortentsTable::desc();
            t.group = cls == AcDbGroup::desc();
        }
        return t;
    }

    bool isErasedRef(std::string_view hex) const {
        // A handle that names no object counts as not erased, so its reference is kept.
        ObjStub* target = db_.byHandleText(hex);
        return target && target->erased();
    }

    void entity(const ObjStub* s) {
        if (s->erased()) return;
        object(s);
        // Children are written only under a live parent, and erased children are skipped.
        if (s->children)
            for (const ObjStub* sub : *s->children)
                if (!sub->erased()) object(sub);
    }

    void writeTables() {
        section("TABLES");
        for (int k = 0; k < static_cast<int>(TableKind::Count); ++k) {
            ObjStub* table = db_.tables[k];
            if (!table) continue;
            // Only live records are counted.
            std::size_t count = 0;
            if (table->children)
                for (ObjStub* r : *table->children) count += !r->erased();
            // The record count (70) is written as it is now, as far as a 16-bit group
            // holds it: readers take the records as they come, not by this count, but
            // they refuse a value out of its group's range.
            std::vector<Tag> head = db_.unpack(table);
            bool moved = false;
            for (Tag& t : head)
                if (t.code == 70) {
                    // 40000 live records are written as "32767".
                    std::string now = std::to_string(std::min<std::size_t>(count, 32767));
                    moved = t.value != now;
                    t.value = std::move(now);
                    break;
                }
            // Rewritten only when it moved: a write counts as a change of the drawing.
            if (moved) db_.setTags(table, head);
            // Written after the count update, so the head carries the new 70.
            object(table, true);
            if (table->children)
                for (ObjStub* r : *table->children)
                    if (!r->erased()) object(r);
            out_.group(0, "ENDTAB");
        }
        endsec();
    }

    void writeBlocks() {
        section("BLOCKS");
        ObjStub* table = db_.table(TableKind::BlockRecord);
        if (table && table->children)
            for (ObjStub* br : *table->children) {
                if (br->erased()) continue;
                auto it = db_.blockEnds.find(br);
                // A block record without a begin object in blockEnds is left out of BLOCKS
                // altogether.
                if (it == db_.blockEnds.end() || !it->second.first) continue;
                object(it->second.first);
                // Model and paper space write only their begin and end objects here; their
                // entities go to ENTITIES.
                bool space = br == db_.modelSpace || br == db_.paperSpace;
                if (!space && br->children)
                    for (ObjStub* e : *br->children) entity(e);
                if (it->second.second) object(it->second.second);
            }
        endsec();
    }

    void writeEntities() {
        section("ENTITIES");
        // Model space entities come first, then paper space entities.
        for (ObjStub* space : {db_.modelSpace, db_.paperSpace})
            if (space && space->children)
                for (ObjStub* e : *space->children) entity(e);
        endsec();
    }

    void writeObjects() {
        section("OBJECTS");
        for (ObjStub* o : db_.objects)
            if (!o->erased()) object(o);
        endsec();
    }

    DbImpl& db_;
    Output& out_;
    std::vector<ClassTraits> traits_;  // by class number
};

// "/a/b.dxf" gives "/a/b.bak". "/a.d/file" has its last dot before the last slash, so it gives
// "/a.d/file.bak". "name" gives "name.bak".
std::string backupName(const std::string& path) {
    std::size_t slash = path.rfind('/');
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + ".bak";
    return path.substr(0, dot) + ".bak";
}

struct FileIdentity {
    std::uint64_t device = 0, inode = 0, size = 0, modified = 0;
};

std::optional<FileIdentity> identityOf(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    // The modification time is taken in nanoseconds, so two saves within one second still differ.
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                        static_cast<std::uint64_t>(st.st_ino),
                        static_cast<std::uint64_t>(st.st_size),
                        static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000000000u +
                            static_cast<std::uint64_t>(st.st_mtim.tv_nsec)};
}

// Whether `path` is still the file the drawing's last save wrote, and the drawing and its
// header are as they were then: a save would write the same bytes again.
bool savedAlready(const DbImpl& db, const std::string& path) {
    // A later save to the same path counts as already done only when the database's change count
    // and header still match what was saved.
    if (!db.lastSave || db.lastSave->path != path || db.lastSave->changes != db.changes)
        return false;
    if (!sameTags(db.header, db.lastSave->header)) return false;
    const std::optional<FileIdentity> now = identityOf(path);
    const DbImpl::SavedFile& was = *db.lastSave;
    // Any change to the file on disk since that save shows up as a different device, inode, size
    // or time.
    return now && now->device == was.device && now->inode == was.inode && now->size == was.size &&
           now->modified == was.modified;
}

void rememberSave(DbImpl& db, const std::string& path) {
    const std::optional<FileIdentity> file = identityOf(path);
    // A file that cannot be stat'ed is forgotten, so the next save writes it again.
    if (!file) {
        db.lastSave.reset();
        return;
    }
    db.lastSave = DbImpl::SavedFile{path,        db.changes, db.header,     file->device,
                                    file->inode, file->size, file->modified};
}

}  // namespace

Acad::ErrorStatus saveDxf(DbImpl& db, const std::string& path, bool keepBackup) {
    std::size_t slash = path.rfind('/');
    // "/x.dxf" gives dir "/" and base "x.dxf". "x.dxf" gives dir ".". "dir/" leaves base empty and
    // is refused.
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.empty()) {
        db.lastError = path + ": no file name";
        return Acad::eInvalidInput;
    }
    // An unchanged drawing writes nothing. A requested backup is then a copy of the current file.
    if (savedAlready(db, path)) {
        // The backup a save keeps is the file it replaces, which holds these bytes.
        if (!keepBackup) return Acad::eOk;
        std::error_code ec;
        std::filesystem::copy_file(path, backupName(path),
                                   std::filesystem::copy_options::overwrite_existing, ec);
        if (!ec) return Acad::eOk;
        db.lastError =
            path + ": cannot keep the old file as " + backupName(path) + ": " + ec.message();
        return Acad::eFileAccessErr;
    }
    // A hidden temporary name in the target's own directory keeps the final rename on one
    // filesystem: "/d/a.dxf" becomes "/d/.a.dxf.XXXXXX".
    std::string tmp = dir + "/." + base + ".XXXXXX";
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        db.lastError = path + ": cannot write in " + dir + ": " + std::strerror(errno);
        return Acad::eFileAccessErr;
    }
    tmp.assign(name.data());
    // Every early return closes the descriptor and removes the temporary file. keep is set only
    // once the rename has succeeded.
    struct Cleanup {
        int fd;
        std::string tmp;
        bool keep = false;
        ~Cleanup() {
            if (fd >= 0) ::close(fd);
            if (!keep) ::unlink(tmp.c_str());
        }
    } cleanup{fd, tmp};
    // Keep the permissions of the file being replaced, else the usual ones for new files.
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        ::fchmod(fd, st.st_mode & 07777);
    } else {
        // umask can only be read by setting it, so the old mask is put straight back.
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }

    Output out(fd);
    Writer(db, out).write();
    // The last partial buffer is flushed here; Output does not flush on destruction.
    out.flush();
    if (out.failed()) {
        db.lastError = path + ": writing failed: " + out.error();
        return errno == ENOSPC ? Acad::eOutOfDisk : Acad::eFileAccessErr;
    }
    // fsync puts the contents on disk before the rename makes them the file. The descriptor counts
    // as closed from here on, even when close fails.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        cleanup.fd = -1;
        db.lastError = path + ": writing failed: " + std::strerror(errno);
        return Acad::eFileAccessErr;
    }
    cleanup.fd = -1;
    // The backup is a hard link to the old file, which keeps the old contents after the rename
    // replaces the path. Any older backup is removed first because link refuses an existing name.
    if (keepBackup && ::access(path.c_str(), F_OK) == 0) {
        std::string bak = backupName(path);
        ::unlink(bak.c_str());
        if (::link(path.c_str(), bak.c_str()) != 0) {
            db.lastError =
                path + ": cannot keep the old file as " + bak + ": " + std::strerror(errno);
            return Acad::eFileAccessErr;
        }
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        db.lastError = path + ": " + std::strerror(errno);
        return Acad::eFileAccessErr;
    }
    cleanup.keep = true;
    // Remembered only after the rename, so the identity is that of the new file.
    rememberSave(db, path);
    return Acad::eOk;
}

}  // namespace arxhost::dxf
