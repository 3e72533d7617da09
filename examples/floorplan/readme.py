"""Writes examples/README.md from what the generator did and what it counted."""

from collections import Counter

from .compare import TABLES
from .ledger import ADDED, CHANGED, ERASED, UNCHANGED
from .revise import MOVE, NUDGE
from .tables import HEADER, LAYERS, LINETYPES, LOCKED_LAYERS

INTRO = """\
# Example drawings

A realistic pair of revisions of one drawing, compared by the first command of
the project README:

- `floorplan-rev-A.dxf`: the old revision, ground floor plan of a small house
  (six rooms, millimetres, plotted at 1:50).
- `floorplan-rev-B.dxf`: the new revision, made by loading revision A and
  editing it, so every entity that was neither erased nor added keeps its
  handle.
- `generate_examples.py`: writes both files and this README. Run it with
  `/usr/bin/python3 examples/generate_examples.py` (needs Debian's
  `python3-ezdxf`, 0.18). It is deterministic: time stamps and GUIDs are
  fixed, so running it again gives the same bytes. It then reads both files
  back, compares them by handle and by name, and exits with status 1 if the
  result differs from the lists below or if `ezdxf.recover` reports an audit
  error.

Both files are ASCII DXF of version AC1027 (R2013). Handles below are the
hexadecimal values of group 5 in the files.

"""

CONTENTS = """\
## What revision A contains

Text styles Standard and ARCH_TEXT; dimension style ARCH (architectural
ticks, text in ARCH_TEXT); blocks DOOR (attributes TAG, FIRE_RATING), WINDOW
(TAG, TYPE), TITLEBLOCK (TITLE, PROJECT, DRAWN_BY, CHECKED_BY, DATE, SCALE,
SHEET, REV) and NORTH; one anonymous block per dimension. Room names carry
extended data of the registered application KSTV_DEMO (1000 kind and number,
1040 area, 1070 room number), the doors too (1040 width).

"""

def _number(value):
    return f"{value:g}".replace("e-0", "e-")


RULES = f"""\
## How the expected categories are counted

- Entities are paired by handle. An entity only in A is erased, only in B
  added; in both, it is changed when its group list differs, otherwise
  unchanged.
- Numbers are equal within 1e-5, so a move by {_number(NUDGE)} is unchanged and a
  move by {_number(MOVE)} is changed. The content of TEXT, MTEXT and attributes is
  compared without regard to letter case.
- Every top-level model-space entity counts once. Attributes, polyline
  vertices and end markers belong to their owner: a changed attribute makes
  its block reference changed.
- Changing a layer's colour, a block definition, a dimension style, a text
  style or a linetype leaves the entities that use them unchanged; those
  changes show up in the symbol tables only. The dimension blocks are not
  regenerated after the ARCH change, so the dimensions keep their graphics.
- Renaming a layer changes every entity on it (their layer group changes).
- Nothing on the locked GRID layer is touched.
"""


def _layers():
    rows = [
        "| Layer | Colour | Linetype | Lineweight | Locked |",
        "|---|---:|---|---:|---|",
    ]
    for name, (colour, linetype, lineweight) in LAYERS.items():
        locked = "yes" if name in LOCKED_LAYERS else ""
        rows.append(
            f"| {name} | {colour} | {linetype} | {lineweight / 100:.2f} | {locked} |"
        )
    return "\n".join(rows) + "\n\n"


def _linetypes():
    rows = ["| Linetype | Pattern (sheet mm) |", "|---|---|"]
    for name, (_, pattern) in LINETYPES.items():
        rows.append(f"| {name} | {', '.join(f'{v:g}' for v in pattern[1:])} |")
    return "\n".join(rows) + "\n\n"


def _header():
    values = ", ".join(f"{name} {value:g}" for name, value in HEADER.items())
    return f"Header variables set: {values}.\n\n"


def _handles(handles):
    return ", ".join(f"`{h}`" for h in handles)


def render(ledger, categories, old_types):
    totals = Counter(categories.values())
    old_total = totals[ERASED] + totals[CHANGED] + totals[UNCHANGED]
    new_total = totals[ADDED] + totals[CHANGED] + totals[UNCHANGED]
    out = [INTRO, CONTENTS, _layers(), _linetypes(), _header()]

    out.append(
        "Top-level model-space entities of revision A, by type:\n\n"
        "| Type | Count |\n|---|---:|\n"
    )
    for kind, number in sorted(old_types.items()):
        out.append(f"| {kind} | {number} |\n")
    out.append(f"| **total** | **{sum(old_types.values())}** |\n\n")

    out.append(
        "## Planted revisions in model space\n\n"
        "| # | Revision | Handles | Expected |\n|---:|---|---|---|\n"
    )
    for number, revision in enumerate(ledger.entities, start=1):
        out.append(
            f"| {number} | {revision.what} | {_handles(revision.handles)} "
            f"| {revision.category} |\n"
        )

    out.append(
        "\n## Expected counts (top-level model-space entities)\n\n"
        "| Category | Count |\n|---|---:|\n"
    )
    for category in (ERASED, ADDED, CHANGED, UNCHANGED):
        out.append(f"| {category} | {totals[category]} |\n")
    out.append(
        f"\nRevision A: {old_total} = erased {totals[ERASED]} + changed "
        f"{totals[CHANGED]} + unchanged {totals[UNCHANGED]}.  \n"
        f"Revision B: {new_total} = added {totals[ADDED]} + changed "
        f"{totals[CHANGED]} + unchanged {totals[UNCHANGED]}.\n\n"
    )

    out.append(
        "## Symbol tables, blocks and header variables\n\n"
        "Table records and blocks are paired by name, header variables by "
        "variable name. Everything else in the tables "
        f"{', '.join(TABLES)}, in the block definitions and in the header "
        "is identical.\n\n"
        "| Revision | Section | Expected |\n|---|---|---|\n"
    )
    for revision in ledger.tables:
        effects = ", ".join(
            f"`{name}` {effect}" for name, effect in revision.effects.items()
        )
        out.append(f"| {revision.what} | {revision.section} | {effects} |\n")
    out.append("\n" + RULES)
    return "".join(out)
