#!/usr/bin/python3
"""Checks marked-up drawings as another program reads them.

usage: check_markup_drawing.py LTSCALE DRAWING...

For each drawing: ezdxf reads it and its audit finds no error; every record of a
category's blocks (KSTV_ODL, KSTV_NAD$0$DOOR, ...) has exactly one colour, the
category's; a multileader's leader line colour and a gradient's colours are the
category's too; the line-type scale is LTSCALE; the legend is smaller than the drawing.
Prints each problem; exit status 0 when there is none, 1 otherwise, 77 without ezdxf.
"""
import re
import sys

try:
    from ezdxf import bbox, recover
except ImportError:
    print("ezdxf is not installed (Debian package python3-ezdxf)")
    sys.exit(77)

# The categories' colours as a new settings store gives them.
COLOURS = {"ODL": 1, "OCH": 6, "OUN": 252, "NAD": 3, "NCH": 2, "NUN": 254}
CATEGORY_BLOCK = re.compile(r"^KSTV_(ODL|OCH|OUN|NAD|NCH|NUN)(\$\d+\$.*)?$", re.IGNORECASE)
MLEADER_INDEX = 0xC3000000


def group_pairs(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = f.read().split("\n")
    for i in range(0, len(lines) - 1, 2):
        yield int(lines[i]), lines[i + 1].strip()


def records_of_category_blocks(path):
    """(category, record groups) for every record inside a category's block."""
    category, record, section = None, None, None
    for code, value in group_pairs(path):
        if code == 2 and record is not None and record[0] == (0, "SECTION"):
            section = value
        if code == 0:
            if record and category and record[0][1] not in ("BLOCK", "ENDBLK"):
                yield category, record
            record = [(code, value)]
            if value == "ENDBLK":
                category = None
            continue
        if record is None:
            continue
        record.append((code, value))
        if section == "BLOCKS" and record[0] == (0, "BLOCK") and code == 2:
            match = CATEGORY_BLOCK.match(value)
            category = match.group(1).upper() if match else None


def colour_problems(path):
    problems, seen = [], 0
    for category, record in records_of_category_blocks(path):
        seen += 1
        colour = COLOURS[category]
        main = []
        for code, value in record:
            if code == 1001:
                break
            main.append((code, value))
        kind, handle = main[0][1], dict(main).get(5, "?")
        where = f"{kind} {handle} in {category}"
        colours = [v for c, v in main if c == 62]
        if colours != [str(colour)]:
            problems.append(f"{where}: colours {colours}, expected [{colour}]")
        if kind == "MULTILEADER":
            after_context = main[[c for c, _ in main].index(301) + 1:] if (301, "}") in main else main
            line = [int(v) for c, v in after_context if c == 91][:1]
            if line != [MLEADER_INDEX | colour] and line != [(MLEADER_INDEX | colour) - (1 << 32)]:
                problems.append(f"{where}: leader line colour {line}")
        if kind == "HATCH" and (450, "1") in main:
            gradient = [v for c, v in main if c == 63]
            if any(v != str(colour) for v in gradient):
                problems.append(f"{where}: gradient colours {gradient}")
    if seen == 0:
        problems.append("no category block holds anything")
    return problems


def size(box):
    return max(box.size.x, box.size.y) if box.has_data else 0.0


def main():
    ltscale, drawings = float(sys.argv[1]), sys.argv[2:]
    failed = False
    for path in drawings:
        problems = []
        try:
            doc, auditor = recover.readfile(path)
        except Exception as e:  # a file ezdxf cannot load at all
            print(f"{path}: ezdxf could not load it: {e}")
            failed = True
            continue
        problems += [f"audit: {e.message}" for e in auditor.errors]
        problems += colour_problems(path)
        if abs(doc.header.get("$LTSCALE", 1.0) - ltscale) > 1e-9:
            problems.append(f"$LTSCALE {doc.header.get('$LTSCALE')}, expected {ltscale}")
        msp = doc.modelspace()
        legend = bbox.extents(e for e in msp if e.dxf.layer.upper() == "KSTV_LEGEND")
        drawing = bbox.extents(e for e in msp if e.dxftype() == "INSERT"
                               and CATEGORY_BLOCK.match(e.dxf.name))
        if not size(legend) < size(drawing):
            problems.append(f"legend {size(legend):g} is not smaller than the drawing "
                            f"{size(drawing):g}")
        for p in problems:
            print(f"{path}: {p}")
        failed = failed or bool(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
