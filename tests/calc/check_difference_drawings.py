#!/usr/bin/python3
"""Checks the difference drawings of a job directory against the two drawings compared.

usage: check_difference_drawings.py OLD NEW JOBDIR

Every drawing of the job must read and audit cleanly in ezdxf. Together the old side's
drawings (erased, changed, unchanged) must hold each model-space entity of the old drawing
exactly once, and the new side's those of the new drawing; changed and unchanged entities
carry the same handles on both sides; the counts equal the summary report's Total row.
Viewports and proxy entities are kept in every drawing of their side and references to
external drawings in none, so both are left out. Prints what is wrong and exits 1.
"""
import os
import sys

import ezdxf

KEPT = {"VIEWPORT", "ACAD_PROXY_ENTITY"}


def model_space(path):
    doc = ezdxf.readfile(path)
    auditor = doc.audit()
    if auditor.has_errors:
        raise SystemExit(f"{path}: ezdxf audit found {len(auditor.errors)} errors")
    return doc, [e for e in doc.modelspace() if e.dxftype() not in KEPT]


def is_xref_reference(doc, entity):
    if entity.dxftype() != "INSERT":
        return False
    block = doc.blocks.get(entity.dxf.name)
    return block is not None and block.block.is_xref


def signature(entity):
    """What identifies an entity of a drawing whose file gives it no handle."""
    point = next((entity.dxf.get(name) for name in ("start", "center", "insert", "location")
                  if entity.dxf.hasattr(name)), None)
    where = tuple(round(c, 6) for c in point) if point is not None else ()
    return (entity.dxftype(), entity.dxf.get("layer", "0"), where)


def handles(path, skip_xrefs=False, by_signature=False):
    doc, entities = model_space(path)
    return [signature(e) if by_signature else e.dxf.handle
            for e in entities if not (skip_xrefs and is_xref_reference(doc, e))]


def has_entity_handles(path):
    """False for files whose entities carry no handle (each reader then makes its own)."""
    with open(path, "rb") as f:
        text = f.read().decode("latin-1")
    start = text.find("ENTITIES")
    entities = text[start:text.find("ENDSEC", start)].splitlines()
    codes = [line.strip() for line in entities[1::2]]  # after the section name, codes first
    return codes.count("5") >= codes.count("0") - 1


def category(job, code, by_signature):
    path = os.path.join(job, f"KSTV_{code}.DWG")
    return handles(path, by_signature=by_signature) if os.path.exists(path) else []


def total_row(job):
    with open(os.path.join(job, "KSTV_SUM.TXT"), encoding="utf-8", errors="replace") as f:
        for line in f:
            if line.startswith("Total"):
                cells = [0 if c == "." else int(c) for c in line.split()[1:7]]
                return dict(zip(["old", "erased", "added", "changed", "unchanged", "new"], cells))
    raise SystemExit("KSTV_SUM.TXT has no Total row")


def main():
    old, new, job = sys.argv[1:4]
    problems = []
    by_signature = {side: not has_entity_handles(path) for side, path in (("old", old), ("new", new))}
    sides = {
        "old": (handles(old, True, by_signature["old"]), ["ODL", "OCH", "OUN"]),
        "new": (handles(new, True, by_signature["new"]), ["NAD", "NCH", "NUN"]),
    }
    found = {}
    for side, (expected, codes) in sides.items():
        together = []
        for code in codes:
            found[code] = category(job, code, by_signature[side])
            together += found[code]
        if not by_signature[side] and len(together) != len(set(together)):
            problems.append(f"{side}: an entity is in two categories")
        if sorted(together) != sorted(expected):
            missing = set(expected) - set(together)
            extra = set(together) - set(expected)
            problems.append(f"{side}: missing {sorted(missing)[:10]}, extra {sorted(extra)[:10]}")
    for a, b in (("OCH", "NCH"), ("OUN", "NUN")):
        if not any(by_signature.values()) and sorted(found[a]) != sorted(found[b]):
            problems.append(f"{a} and {b} hold different handles")
    total = total_row(job)
    for code, column in (("ODL", "erased"), ("NAD", "added"), ("NCH", "changed"), ("NUN", "unchanged")):
        if len(found[code]) != total[column]:
            problems.append(f"{code} holds {len(found[code])} entities, the summary says {total[column]}")
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
