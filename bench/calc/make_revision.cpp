// kstv_make_revision: writes a later revision of an ASCII DXF drawing with a known share of
// its model and paper space entities erased, added, changed (moved beyond the default
// precision, recoloured) and moved within the precision (which must still count as
// unchanged), and prints the counts a comparison must find.
//
// An entity travels with its sub-entities (a polyline's vertices, a reference's
// attributes and their end marker), so every decision is made per top-level entity.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Each share per 1000 is one band of the 0 to 999 range that fateOf tests in turn.
constexpr std::string_view kUsage =
    "usage: kstv_make_revision OLD.dxf NEW.dxf [--seed S] [--counts FILE]\n"
    "  shares per 1000 top-level entities: 30 erased, 30 added, 20 moved by 1.0,\n"
    "  20 recoloured, 20 moved by 1e-7 (unchanged at the default precision)\n";

// One DXF group: a group code line followed by its value line, both viewing the text that main
// loaded.
struct Pair {
    std::string_view code;  // trimmed
    std::string_view value; // as in the file, without the line break
};

// splitmix64 over a top-level entity's handle: each decision depends only on the
// entity, so a drawing of another size keeps the same shares.
std::uint64_t mix(std::uint64_t z) {
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool readPairs(const std::string& text, std::vector<Pair>& pairs) {
    std::size_t pos = 0;
    auto line = [&](std::string_view& out) {
        if (pos >= text.size()) return false;
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string_view l(text.data() + pos, end - pos);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        out = l;
        // Steps past the line break; at the last line without one, pos lands past the end and the
        // next call returns false.
        pos = end + 1;
        return true;
    };
    std::string_view code, value;
    while (line(code)) {
        // A code with no value line after it means the file has an odd number of lines, and the
        // whole read fails.
        if (!line(value)) return false;
        pairs.push_back({trim(code), value});
    }
    return true;
}

// A text that does not parse as hexadecimal leaves the result at 0.
std::uint64_t hexValue(std::string_view s) {
    std::uint64_t v = 0;
    s = trim(s);
    std::from_chars(s.data(), s.data() + s.size(), v, 16);
    return v;
}

// Prints the handle in upper-case hexadecimal without leading zeros, e.g. 255 gives "FF".
std::string hex(std::uint64_t v) {
    char buf[20];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, 16);
    std::string s(buf, end);
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// One top-level entity: [begin, end) in the pair list.
struct Unit {
    // end is the index of the next top-level entity's "0" pair, or of the section's ENDSEC for the
    // last one.
    std::size_t begin, end;
};

enum class Fate { Keep, Erase, Add, Move, Recolour, Nudge };

// The seed is mixed into the handle, so another seed picks other entities at the same shares. The
// bands are tested in order: r = 75 fails r < 60 and passes r < 80, giving Move; r of 120 or more
// gives Keep.
Fate fateOf(std::uint64_t handle, std::uint64_t seed) {
    std::uint64_t r = mix(handle ^ (seed * 0xD1B54A32D192ED03ull)) % 1000;
    if (r < 30) return Fate::Erase;
    if (r < 60) return Fate::Add;
    if (r < 80) return Fate::Move;
    if (r < 100) return Fate::Recolour;
    if (r < 120) return Fate::Nudge;
    return Fate::Keep;
}

class Writer {
  public:
    explicit Writer(std::FILE* f) : f_(f) {}
    void pair(std::string_view code, std::string_view value) {
        // The group code is right-aligned in three columns, so "8" is written as "  8"; the value
        // is written as read.
        std::fprintf(f_, "%*.*s\n%.*s\n", 3, static_cast<int>(code.size()), code.data(),
                     static_cast<int>(value.size()), value.data());
    }

  private:
    std::FILE* f_;
};

// Adds delta to a numeric value and writes it with twelve decimals; a value that does not parse
// counts as 0.
std::string shifted(std::string_view value, double delta) {
    double v = 0;
    std::string t(trim(value));
    std::from_chars(t.data(), t.data() + t.size(), v);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.12f", v + delta);
    return buf;
}

}  // namespace

int main(int argc, char** argv) {
    std::string in, out, countsPath;
    std::uint64_t seed = 7;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "-h" || a == "--help") {
            std::cout << kUsage;
            return 0;
        }
        // --seed and --counts take the argument that follows; any other argument fills the input
        // path, then the output path, and a third is a usage error.
        if ((a == "--seed" || a == "--counts") && i + 1 < argc) {
            if (a == "--seed") seed = std::stoull(argv[++i]);
            else countsPath = argv[++i];
        } else if (in.empty()) {
            in = a;
        } else if (out.empty()) {
            out = a;
        } else {
            std::cerr << kUsage;
            return 2;
        }
    }
    if (in.empty() || out.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    std::ifstream file(in, std::ios::binary);
    if (!file) {
        std::cerr << "kstv_make_revision: cannot read " << in << "\n";
        return 2;
    }
    // The whole file is read into one string, which every Pair then views, so the string must
    // outlive the pair list.
    std::stringstream buffer;
    buffer << file.rdbuf();
    const std::string text = buffer.str();
    std::vector<Pair> pairs;
    pairs.reserve(text.size() / 12);
    if (!readPairs(text, pairs)) {
        std::cerr << "kstv_make_revision: " << in << ": odd number of lines\n";
        return 2;
    }

    // Find the ENTITIES section and its top-level entities.
    std::size_t entitiesBegin = 0, entitiesEnd = 0;
    for (std::size_t i = 0; i + 1 < pairs.size(); ++i) {
        // The section's name pair must follow a "SECTION" value; entitiesBegin then points at the
        // first pair inside the section.
        if (pairs[i].code == "2" && pairs[i].value == "ENTITIES" && i > 0 && pairs[i - 1].value == "SECTION") {
            entitiesBegin = i + 1;
            for (std::size_t j = entitiesBegin; j < pairs.size(); ++j)
                if (pairs[j].code == "0" && pairs[j].value == "ENDSEC") {
                    entitiesEnd = j;
                    break;
                }
            break;
        }
    }
    // An entitiesEnd of 0 covers both a missing ENTITIES section and one with no ENDSEC.
    if (entitiesEnd == 0) {
        std::cerr << "kstv_make_revision: " << in << ": no ENTITIES section\n";
        return 2;
    }
    std::vector<Unit> units;
    bool inSequence = false;
    // Only "0" pairs open entities; the pairs after one belong to it until the next unit starts.
    for (std::size_t i = entitiesBegin; i < entitiesEnd; ++i) {
        if (pairs[i].code != "0") continue;
        std::string_view type = pairs[i].value;
        bool sub = type == "VERTEX" || type == "ATTRIB" || type == "SEQEND";
        // A VERTEX, ATTRIB or SEQEND inside an open sequence joins the current unit, and SEQEND
        // closes the sequence; outside a sequence it starts a unit of its own.
        if (sub && inSequence) {
            if (type == "SEQEND") inSequence = false;
            continue;
        }
        // Each new unit ends the previous one here, and the newest is assumed to run to the
        // section's end until another follows.
        if (!units.empty()) units.back().end = i;
        units.push_back({i, entitiesEnd});
        inSequence = false;
        if (type == "POLYLINE") inSequence = true;
        // A block reference opens a sequence only when its own pairs carry the attributes-follow
        // flag 66 = 1.
        if (type == "INSERT") {
            for (std::size_t j = i + 1; j < entitiesEnd && pairs[j].code != "0"; ++j)
                if (pairs[j].code == "66" && trim(pairs[j].value) == "1") inSequence = true;
        }
    }

    // Handles for the added copies start at the drawing's handle seed.
    std::uint64_t handseed = 0;
    std::size_t handseedValue = 0;
    // The search stays within the pairs ahead of the ENTITIES section. handseedValue holds the
    // index of the value pair, which is never 0, so 0 means the variable is absent.
    for (std::size_t i = 0; i + 1 < entitiesBegin; ++i)
        if (pairs[i].code == "9" && pairs[i].value == "$HANDSEED") {
            handseedValue = i + 1;
            handseed = hexValue(pairs[i + 1].value);
            break;
        }
    if (handseedValue == 0) {
        std::cerr << "kstv_make_revision: " << in << ": no $HANDSEED\n";
        return 2;
    }
    std::uint64_t nextHandle = handseed;
    std::size_t subCount = 0;
    for (const Unit& u : units)
        for (std::size_t i = u.begin; i < u.end; ++i)
            if (pairs[i].code == "0") ++subCount;
    // Counting every entity and sub-entity, each unit's "0" pairs included, leaves room for one
    // new handle per entity, and 16 more, above the old seed.
    const std::uint64_t newSeed = handseed + subCount + 16;

    std::FILE* f = std::fopen(out.c_str(), "wb");
    if (!f) {
        std::cerr << "kstv_make_revision: cannot write " << out << "\n";
        return 2;
    }
    Writer w(f);
    // The header is copied unchanged except for the $HANDSEED value, which is raised so the
    // copies' handles lie below it.
    for (std::size_t i = 0; i < entitiesBegin; ++i)
        w.pair(pairs[i].code, i == handseedValue ? std::string_view(hex(newSeed)) : pairs[i].value);

    long erased = 0, added = 0, changed = 0, unchanged = 0, nudged = 0;
    for (const Unit& u : units) {
        // The handle is taken from the top-level entity's own pairs only, stopping at its first
        // sub-entity; without one it stays 0.
        std::uint64_t handle = 0;
        for (std::size_t i = u.begin + 1; i < u.end && pairs[i].code != "0"; ++i)
            if (pairs[i].code == "5") {
                handle = hexValue(pairs[i].value);
                break;
            }
        std::string_view type = pairs[u.begin].value;
        // Only model space is compared; viewports are kept by every comparison and never
        // classified. Leave the others alone and out of the counts.
        bool paperSpace = false;
        for (std::size_t i = u.begin + 1; i < u.end && pairs[i].code != "0"; ++i)
            if (pairs[i].code == "67" && trim(pairs[i].value) == "1") paperSpace = true;
        if (paperSpace || type == "VIEWPORT") {
            for (std::size_t i = u.begin; i < u.end; ++i) w.pair(pairs[i].code, pairs[i].value);
            continue;
        }
        Fate fate = fateOf(handle, seed);
        // An erased unit is simply not written, its sub-entities included.
        if (fate == Fate::Erase) {
            ++erased;
            continue;
        }
        bool headDone = false, moved = false, coloured = false;
        for (std::size_t i = u.begin; i < u.end; ++i) {
            const Pair& p = pairs[i];
            // Once a sub-entity's "0" pair is reached, headDone keeps the move and recolour away
            // from its pairs.
            if (p.code == "0" && i != u.begin) headDone = true;
            // Only the first code 10 of the entity itself, its first point's x, is shifted: by 1.0
            // for Move, by 1e-7 for Nudge.
            if (!headDone && !moved && p.code == "10" && (fate == Fate::Move || fate == Fate::Nudge)) {
                w.pair(p.code, shifted(p.value, fate == Fate::Move ? 1.0 : 1e-7));
                moved = true;
                continue;
            }
            if (!headDone && fate == Fate::Recolour && !coloured && p.code == "62") {
                int c = 0;
                std::string t(trim(p.value));
                std::from_chars(t.data(), t.data() + t.size(), c);
                // An existing colour becomes 3, or 4 when it already was 3, so it always differs
                // from the old one.
                w.pair("62", std::to_string(c == 3 ? 4 : 3));
                coloured = true;
                continue;
            }
            w.pair(p.code, p.value);
            // The layer pair is written first, then the missing colour goes right after it; an
            // entity whose colour comes before its layer was already recoloured above.
            if (!headDone && fate == Fate::Recolour && !coloured && p.code == "8") {
                // An entity without a colour of its own gets one right after its layer.
                bool hasColour = false;
                for (std::size_t j = i + 1; j < u.end && pairs[j].code != "0"; ++j)
                    if (pairs[j].code == "62") hasColour = true;
                if (!hasColour) {
                    w.pair("62", "3");
                    coloured = true;
                }
            }
        }
        // An added entity's original and a nudged entity count as unchanged; nudged is a separate
        // count of the latter.
        if (fate == Fate::Move || fate == Fate::Recolour) ++changed;
        else ++unchanged;
        if (fate == Fate::Nudge) ++nudged;
        // The copy is written after the original, which has already been written and counted as
        // unchanged.
        if (fate == Fate::Add) {
            // A copy beside the original, with handles of its own; its sub-entities name
            // the copy as their owner.
            std::uint64_t head = nextHandle;
            bool first10 = false;
            for (std::size_t i = u.begin; i < u.end; ++i) {
                const Pair& p = pairs[i];
                // Every handle pair in the unit gets a fresh handle, the first one being head; a
                // later owner pair naming the original's handle is pointed at head instead. Only
                // the unit's first code 10 moves, by 5.0.
                if (p.code == "5") {
                    w.pair("5", hex(nextHandle++));
                } else if (p.code == "330" && i > u.begin && hexValue(p.value) == handle) {
                    w.pair("330", hex(head));
                } else if (p.code == "10" && !first10) {
                    w.pair("10", shifted(p.value, 5.0));
                    first10 = true;
                } else {
                    w.pair(p.code, p.value);
                }
            }
            ++added;
        }
    }
    // The pairs from ENDSEC to the end of the file are copied unchanged.
    for (std::size_t i = entitiesEnd; i < pairs.size(); ++i) w.pair(pairs[i].code, pairs[i].value);
    if (std::fclose(f) != 0) {
        std::cerr << "kstv_make_revision: cannot write " << out << "\n";
        return 2;
    }
    // Without --counts the counts go to standard output, which is then left open.
    std::FILE* counts = countsPath.empty() ? stdout : std::fopen(countsPath.c_str(), "w");
    if (!counts) {
        std::cerr << "kstv_make_revision: cannot write " << countsPath << "\n";
        return 2;
    }
    std::fprintf(counts, "erased %ld\nadded %ld\nchanged %ld\nunchanged %ld\nnudged %ld\n", erased,
                 added, changed, unchanged, nudged);
    if (counts != stdout) std::fclose(counts);
    return 0;
}
