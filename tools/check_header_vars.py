#!/usr/bin/env python3
"""Checks host/include/arxhost/header_vars.def after a hand edit.

Every non-comment line must be one well-formed HEADER_VAR entry, no DXF name
may appear twice, and every accessor that plug-ins call must be present once,
bound to the variable it reads. With --against FILE.dxf it also checks that
the variables an ASCII DXF file's HEADER holds appear in the same order here.

Exit status 0 when the table is sound, 1 with one message per fault otherwise.
"""

import argparse
import re
import sys
from pathlib import Path

DEFAULT_TABLE = Path(__file__).resolve().parent.parent / "host/include/arxhost/header_vars.def"

KINDS = {
    "Int16", "Int32", "Int64", "Bool", "Real", "Angle", "Point2d", "Point3d",
    "Text", "Handle", "Date", "Duration", "Color", "LayerName", "LinetypeName",
    "TextStyleName", "DimStyleName", "UcsName", "BlockName", "MlStyleName",
    "Char",
}

# Accessor -> DXF name. Most accessors are the variable's name in lower case;
# the rest are listed with their variable.
_SAME_NAME = """
angdir attreq blipmode dimalt dimaso dimlim dimsah dimsd1 dimsd2 dimse1 dimse2
dimsho dimsoxd dimtih dimtix dimtofl dimtoh dimtol dimupt fillmode limcheck
mirrtext orthomode plinegen qtextmode regenmode skpoly splframe tilemode
usrtimer visretain worldview attmode aunits auprec cmljust dimadec dimaltd
dimalttd dimalttz dimaltu dimaltz dimaunit dimatfit dimazin dimdec dimfrac
dimjust dimlunit dimlwd dimlwe dimtad dimtdec dimtmove dimtolj dimtzin dimzin
dragmode insunits isolines lunits luprec maxactvp pdmode psltscale shadedge
shadedif splinesegs splinetype surftab1 surftab2 surftype surfu surfv
treedepth unitmode useri1 useri2 useri3 useri4 useri5 measurement celweight
dimdsep angbase celtscale chamfera chamferb chamferc chamferd cmlscale dimaltf
dimaltrnd dimasz dimcen dimdle dimdli dimexe dimexo dimgap dimlfac dimrnd
dimscale dimtfac dimtm dimtp dimtsz dimtvp dimtxt elevation facetres filletrad
ltscale pdsize plinewid sketchinc textsize thickness tracewid userr1 userr2
userr3 userr4 userr5 cecolor dimclrd dimclre dimclrt limmax limmin extmax
extmin insbase ucsorg ucsxdir ucsydir tdcreate tducreate tdindwg tdupdate
tduupdate tdusrtimer celtype clayer dimstyle dimtxsty textstyle ucsname
dimldrblk dimblk dimblk1 dimblk2 handseed dimapost dimpost
""".split()

EXPECTED_ACCESSORS = {name: "$" + name.upper() for name in _SAME_NAME}
EXPECTED_ACCESSORS.update({
    "delUsedObj": "$DELOBJ",
    "dispSilh": "$DISPSILH",
    "hideText": "$HIDETEXT",
    "intersectDisplay": "$INTERSECTIONDISPLAY",
    "lineWeightDisplay": "$LWDISPLAY",
    "oleStartUp": "$OLESTARTUP",
    "plineEllipse": "$PELLIPSE",
    "xrefEditEnabled": "$XEDIT",
    "haloGap": "$HALOGAP",
    "intersectColor": "$INTERSECTIONCOLOR",
    "obscuredColor": "$OBSCOLOR",
    "obscuredLineType": "$OBSLTYPE",
    "saveproxygraphics": "$PROXYGRAPHICS",
    "sortEnts": "$SORTENTS",
    "ucsBase": "$UCSBASE",
    "cmlstyleID": "$CMLSTYLE",
    "getHyperlinkBase": "$HYPERLINKBASE",
    "getProjectName": "$PROJECTNAME",
})

LINE_RE = re.compile(
    r'^HEADER_VAR(?:\(\s*(?P<acc>[A-Za-z_][A-Za-z0-9_]*),|_\()\s*"(?P<name>\$[A-Z0-9]+)",'
    r'\s*(?P<code>\d+),\s*(?P<kind>[A-Za-z0-9]+),\s*"(?P<default>[^"\\]*)"\)'
    r'(?P<tail>\s*//.*)?$'
)
NUMBER_RE = r"[-+]?(\d+(\.\d*)?|\.\d+)([eE][-+]?\d+)?"


def default_fits(kind, text):
    """True when the default text can be read as a value of the kind."""
    if kind in ("Int16", "Int32", "Int64", "Color", "Char"):
        return re.fullmatch(r"-?\d+", text) is not None
    if kind == "Bool":
        return text in ("0", "1")
    if kind in ("Real", "Angle", "Date", "Duration"):
        return re.fullmatch(NUMBER_RE, text) is not None
    if kind in ("Point2d", "Point3d"):
        count = 2 if kind == "Point2d" else 3
        return re.fullmatch(",".join([NUMBER_RE] * count), text) is not None
    if kind == "Handle":
        return re.fullmatch(r"[0-9A-F]+", text) is not None
    return True  # text and record names: any text


def read_table(path):
    """Returns (entries, faults); entries are (line number, match) pairs."""
    entries, faults = [], []
    for number, line in enumerate(path.read_text().splitlines(), start=1):
        stripped = line.strip()
        if not stripped or stripped.startswith("//"):
            continue
        match = LINE_RE.match(stripped)
        if match is None:
            faults.append(f"{path}:{number}: not a HEADER_VAR line: {stripped}")
            continue
        entries.append((number, match))
    return entries, faults


def check_entries(path, entries):
    faults = []
    seen_names, seen_accessors = {}, {}
    for number, m in entries:
        name, acc, kind = m["name"], m["acc"] or "_", m["kind"]
        where = f"{path}:{number}"
        if name in seen_names:
            faults.append(f"{where}: {name} already on line {seen_names[name]}")
        seen_names[name] = number
        if kind not in KINDS:
            faults.append(f"{where}: unknown kind {kind}")
        elif not default_fits(kind, m["default"]):
            faults.append(f'{where}: default "{m["default"]}" is not a {kind}')
        tail = (m["tail"] or "").strip()
        if tail and tail != "// not in DXF":
            faults.append(f"{where}: unexpected trailing comment {tail}")
        if acc == "_":
            continue
        if acc in seen_accessors:
            faults.append(f"{where}: accessor {acc} already on line {seen_accessors[acc]}")
        seen_accessors[acc] = number
        wanted = EXPECTED_ACCESSORS.get(acc)
        if wanted is None:
            faults.append(f"{where}: {acc} is not a known accessor")
        elif wanted != name:
            faults.append(f"{where}: accessor {acc} reads {wanted}, not {name}")
    for acc, name in sorted(EXPECTED_ACCESSORS.items()):
        if acc not in seen_accessors:
            faults.append(f"{path}: accessor {acc} ({name}) is missing")
    return faults


def dxf_header_names(dxf_path):
    """Variable names of an ASCII DXF file's HEADER, in file order."""
    lines = dxf_path.read_text(encoding="cp1252", errors="replace").splitlines()
    names, in_header = [], False
    for i in range(0, len(lines) - 1, 2):
        code, value = lines[i].strip(), lines[i + 1].strip()
        if code == "2" and value == "HEADER":
            in_header = True
        elif in_header and code == "0" and value == "ENDSEC":
            break
        elif in_header and code == "9":
            names.append(value)
    return names


def check_order(entries, dxf_path):
    position = {m["name"]: i for i, (_, m) in enumerate(entries)}
    faults, last, seen = [], -1, set()
    for name in dxf_header_names(dxf_path):
        if name in seen:  # custom properties repeat as a group
            continue
        seen.add(name)
        if name not in position:
            faults.append(f"{dxf_path}: {name} is not in the table")
            continue
        if position[name] < last:
            faults.append(f"{dxf_path}: {name} comes earlier in the table than in the file")
        last = max(last, position[name])
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("table", nargs="?", type=Path, default=DEFAULT_TABLE)
    parser.add_argument("--against", type=Path, action="append", default=[],
                        help="ASCII DXF file whose HEADER order the table must follow")
    args = parser.parse_args()
    entries, faults = read_table(args.table)
    faults += check_entries(args.table, entries)
    for dxf in args.against:
        faults += check_order(entries, dxf)
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print(f"{args.table}: {len(entries)} variables, "
          f"{sum(m['acc'] != '_' for _, m in entries)} accessors")
    return 0


if __name__ == "__main__":
    sys.exit(main())
