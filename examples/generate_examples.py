#!/usr/bin/python3
"""Writes the example pair floorplan-rev-A.dxf (old) and floorplan-rev-B.dxf
(new) and the README that lists what changed between them.

Usage: /usr/bin/python3 examples/generate_examples.py [output folder]

The output folder defaults to the folder of this script. Revision B is made
by loading revision A from disk and editing it, so untouched entities keep
their handles. Afterwards both files are audited and compared by handle; the
script exits with status 1 when the comparison disagrees with what it planted.
"""

import sys

sys.dont_write_bytecode = True  # keep the examples folder free of caches

from collections import Counter  # noqa: E402
from pathlib import Path  # noqa: E402

import ezdxf  # noqa: E402
from ezdxf import recover  # noqa: E402

from floorplan import compare, plan, readme, tables  # noqa: E402
from floorplan.ledger import CATEGORIES, count  # noqa: E402
from floorplan.revise import revise  # noqa: E402

OLD_NAME = "floorplan-rev-A.dxf"
NEW_NAME = "floorplan-rev-B.dxf"


def configure_ezdxf():
    # Fixed time stamps and GUIDs make the output reproducible; text is
    # measured with ezdxf's own font metrics whatever is installed.
    ezdxf.options.write_fixed_meta_data_for_testing = True
    ezdxf.options.use_matplotlib = False


def save(doc, path):
    # ezdxf declares a CLASS for each entity type in use while writing, in
    # set order, which changes from run to run; declaring them first in name
    # order keeps the CLASSES section stable.
    for dxftype in sorted(doc.entitydb.dxf_types_in_use()):
        doc.classes.add_class(dxftype)
    doc.saveas(path)


def handles(doc):
    return {e.dxf.handle for e in doc.modelspace()}


def audit(path):
    _, auditor = recover.readfile(str(path))
    for error in auditor.errors:
        print(f"{path.name}: audit error: {error.message}", file=sys.stderr)
    return len(auditor.errors)


def report_mismatch(label, expected, found):
    keys = sorted(expected.keys() | found.keys(), key=str)
    wrong = [k for k in keys if expected.get(k) != found.get(k)]
    for key in wrong:
        print(
            f"{label} {key}: planted {expected.get(key, 'nothing')}, "
            f"found {found.get(key, 'nothing')}",
            file=sys.stderr,
        )
    return len(wrong)


def main(argv):
    out = Path(argv[1]) if len(argv) > 1 else Path(__file__).resolve().parent
    out.mkdir(parents=True, exist_ok=True)
    configure_ezdxf()

    old_doc = tables.new_document()
    marks = plan.build(old_doc).marks
    old_handles = handles(old_doc)
    old_types = Counter(e.dxftype() for e in old_doc.modelspace())
    save(old_doc, out / OLD_NAME)

    new_doc = ezdxf.readfile(str(out / OLD_NAME))
    ledger = revise(new_doc, marks)
    new_handles = handles(new_doc)
    save(new_doc, out / NEW_NAME)

    planted = ledger.expected_categories(old_handles, new_handles)
    totals = count(planted)
    print(f"{OLD_NAME}: {len(old_handles)} model-space entities")
    print(f"{NEW_NAME}: {len(new_handles)} model-space entities")
    for category in CATEGORIES:
        print(f"  {category:9} {totals[category]}")

    failures = audit(out / OLD_NAME) + audit(out / NEW_NAME)
    old_file = compare.read(out / OLD_NAME)
    new_file = compare.read(out / NEW_NAME)
    failures += report_mismatch(
        "entity", planted, compare.entity_categories(old_file, new_file)
    )
    failures += report_mismatch(
        "table",
        ledger.expected_table_effects(),
        compare.table_effects(old_file, new_file),
    )
    if failures:
        print(f"check failed: {failures} problem(s)", file=sys.stderr)
        return 1
    print("check passed: both files audit clean, comparison matches the plan")

    (out / "README.md").write_text(
        readme.render(ledger, planted, old_types), encoding="utf-8"
    )
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
