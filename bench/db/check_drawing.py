"""Checks a drawing written by kstv_gen_drawing: ezdxf reads and audits it cleanly, and its
content has the shape the benchmark relies on (entity mix, unique handles, resolvable owners,
AutoCAD-style numbers, dimension blocks and attributes that match their definitions).

usage: check_drawing.py FILE.dxf ENTITIES
Prints one line per failed check and exits 1 if any failed.
"""

import math
import re
import sys
from collections import Counter

import ezdxf
from ezdxf import recover

# Share of each model space entity kind, as the generator draws them.
MIX = {
    "LINE": 0.40, "LWPOLYLINE": 0.10, "POLYLINE": 0.03, "ARC": 0.08, "CIRCLE": 0.06,
    "TEXT": 0.10, "MTEXT": 0.03, "INSERT": 0.08, "HATCH": 0.02, "DIMENSION": 0.03,
    "SPLINE": 0.02, "ELLIPSE": 0.02, "POINT": 0.015, "SOLID": 0.015,
}
XDATA_SHARE = 0.05
REAL_CODES = set(range(10, 60)) | set(range(110, 150)) | {210, 220, 230, 1040}
REAL_FORMAT = re.compile(r"^-?\d+\.\d+(E[+-]\d+)?$")


def share_ok(count, total, expected):
    # Four standard deviations of a binomial draw: loose enough for any seed, tight enough to
    # catch a kind that is missing or doubled.
    sigma = math.sqrt(expected * (1.0 - expected) / total)
    return abs(count / total - expected) <= 4.0 * sigma + 0.002


def raw_pairs(path):
    with open(path, encoding="cp1252") as f:
        lines = f.read().split("\n")
    return [(int(lines[i]), lines[i + 1]) for i in range(0, len(lines) - 1, 2)]


def significant_digits(text):
    mantissa = text.split("E")[0].lstrip("-").replace(".", "").lstrip("0").rstrip("0")
    return len(mantissa)


def check(path, entities):
    failures = []

    def expect(ok, message):
        if not ok:
            failures.append(message)

    doc, auditor = recover.readfile(path)
    expect(len(auditor.errors) == 0,
           f"recover audit errors: {[e.message for e in auditor.errors[:5]]}")
    expect(len(auditor.fixes) == 0,
           f"recover audit fixes: {[e.message for e in auditor.fixes[:5]]}")
    strict = ezdxf.readfile(path)  # raises on a structural fault the recover loader would mend
    expect(strict.dxfversion == "AC1027", f"version {strict.dxfversion}")

    msp = doc.modelspace()
    kinds = Counter(e.dxftype() for e in msp)
    total = sum(kinds.values())
    expect(total == entities, f"{total} model space entities, wanted {entities}")
    extra = set(kinds) - set(MIX)
    expect(not extra, f"unexpected kinds {sorted(extra)}")
    if total > 0:
        for kind, share in MIX.items():
            expect(share_ok(kinds[kind], total, share),
                   f"{kind}: {kinds[kind]} of {total}, wanted about {share:.1%}")
        with_xdata = sum(1 for e in msp if e.has_xdata("KSTV_BENCH"))
        expect(share_ok(with_xdata, total, XDATA_SHARE), f"{with_xdata} entities with xdata")

    pairs = raw_pairs(path)
    handles = []
    section = None
    for i, (code, value) in enumerate(pairs):
        if code == 2 and i > 0 and pairs[i - 1] == (0, "SECTION"):
            section = value
        if section != "HEADER" and code in (5, 105):
            handles.append(int(value, 16))
        if code in REAL_CODES:
            if not REAL_FORMAT.match(value) or significant_digits(value) > 16:
                failures.append(f"group {code}: number {value!r} not written as AutoCAD does")
                break
    expect(len(handles) == len(set(handles)), "duplicate handles")
    seed = int(doc.header["$HANDSEED"], 16)
    expect(seed > max(handles), f"$HANDSEED {seed:X} not above the last handle {max(handles):X}")
    if total > 0:
        coords = [v for c, v in pairs if c in (10, 20)]
        long_ones = sum(1 for v in coords if significant_digits(v) >= 15)
        expect(0.05 < long_ones / len(coords) < 0.6,
               f"{long_ones} of {len(coords)} coordinates at full precision")

    for e in doc.entitydb.values():
        owner = e.dxf.get("owner")
        if owner and owner != "0":
            expect(owner in doc.entitydb, f"{e.dxftype()} {e.dxf.handle}: owner {owner} missing")

    dims = [e for e in msp if e.dxftype() == "DIMENSION"]
    for dim in dims:
        block = doc.blocks.get(dim.dxf.geometry)
        texts = [t.text for t in block.query("MTEXT")] if block else []
        expect(texts == [f"\\A1;{round(dim.dxf.actual_measurement)}"],
               f"{dim.dxf.handle}: block {dim.dxf.geometry} shows {texts}")
    for insert in msp.query("INSERT"):
        defs = [a.dxf.tag for a in doc.blocks.get(insert.dxf.name).attdefs()]
        tags = [a.dxf.tag for a in insert.attribs]
        expect(tags == defs, f"{insert.dxf.handle}: attributes {tags}, block defines {defs}")
    hatches = msp.query("HATCH")
    if len(hatches) >= 20:  # enough for every kind of boundary and fill to turn up
        paths = Counter(type(p).__name__ for h in hatches for p in h.paths)
        expect(paths["PolylinePath"] > 0 and paths["EdgePath"] > 0, f"hatch paths {dict(paths)}")
        fills = Counter(h.dxf.solid_fill for h in hatches)
        expect(fills[0] > 0 and fills[1] > 0, f"hatch fills {dict(fills)}")
    expect(all(len(p.vertices) >= 3 for p in msp.query("POLYLINE")), "POLYLINE without vertices")
    return failures


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[-2], file=sys.stderr)
        return 2
    failures = check(sys.argv[1], int(sys.argv[2]))
    for message in failures:
        print(f"FAIL {message}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
