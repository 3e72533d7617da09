#!/usr/bin/python3
"""The report page and the revision clouds of whole runs of the front end.

Over the example pair: every entity of the change list that has extents lies in exactly
one cloud of its own category, each cloud carries the smallest number among its entities,
and the combined drawing's clouds carry the same numbers as the page's. A drawing compared
with itself: no clouds, and the page says "No differences". --open hands the page to the
user's viewer, found on PATH.

usage: page_test.py KESTROVALE EXAMPLES_DIR
"""
import json
import os
import re
import subprocess
import sys
import tempfile

import ezdxf

PAGE = "Kestrovale - Report.html"
COMBINED = "Kestrovale - Combined drawing.dwg"
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAILED:", message)


def compare(program, old, new, out, *options, env=None):
    run = subprocess.run([program, "compare", old, new, "--out", out, "--no-pictures", *options],
                         capture_output=True, text=True, env=env, timeout=300)
    folders = [f for f in os.listdir(out) if f.endswith(".CMP")]
    return run, os.path.join(out, folders[0]) if len(folders) == 1 else None


def page_picture(html):
    """The picture data the page paints from."""
    m = re.search(r'<script type="application/json" id="kstv-picture">(.*?)</script>', html, re.S)
    return json.loads(m.group(1))


def page_clouds(html):
    """number -> (category, member numbers) of the clouds on the page."""
    return {c["number"]: (c["category"], c["members"]) for c in page_picture(html)["clouds"]}


def drawing_clouds(path):
    """The numbers written in the clouds block of a marked-up drawing, or None without it."""
    if not os.path.exists(path):
        return None
    doc = ezdxf.readfile(path)
    if "KSTV_CLOUDS" not in doc.blocks:
        return None
    return sorted(int(e.dxf.text) for e in doc.blocks["KSTV_CLOUDS"] if e.dxftype() == "TEXT")


def example_pair(program, examples, work):
    run, job = compare(program, os.path.join(examples, "floorplan-rev-A.dxf"),
                       os.path.join(examples, "floorplan-rev-B.dxf"), work)
    check(run.returncode == 1, f"example pair: exit status {run.returncode}\n{run.stderr}")
    check(f"{PAGE}" in run.stdout and "report page" in run.stdout,
          "example pair: the file list names the page")
    with open(os.path.join(job, "KSTV_CHG.JSON"), encoding="utf-8") as f:
        changes = json.load(f)
    with open(os.path.join(job, PAGE), encoding="utf-8") as f:
        html = f.read()
    clouds = page_clouds(html)
    check(len(clouds) > 1, f"example pair: clouds on the page: {sorted(clouds)}")
    check("No differences" not in html, "example pair: the page does not say No differences")

    placed = {e["number"]: e["category"] for e in changes["entities"]
              if any(e["extents"].get(side) for side in ("old", "new"))}
    seen = []
    for number, (category, members) in clouds.items():
        check(number == min(members), f"cloud {number}: its number is its first change's")
        for m in members:
            check(placed.get(m) == category, f"cloud {number}: change {m} is {category}")
        seen += members
    check(sorted(seen) == sorted(placed), "example pair: every placed change in one cloud")
    check(drawing_clouds(os.path.join(job, COMBINED)) == sorted(clouds),
          "example pair: the combined drawing's clouds carry the page's numbers")

    # The page needs nothing from outside: no address to fetch, no file beside it.
    check(not re.search(r'(src|href)\s*=', html), "the page loads nothing")
    codes = [c["code"] for c in page_picture(html)["categories"]]
    check(codes == ["NUN", "OCH", "NCH", "ODL", "NAD"], f"the picture's categories: {codes}")
    check("http://" not in html.replace("http://www.w3.org/2000/svg", ""),
          "the page names no address")


def self_compare(program, examples, work):
    drawing = os.path.join(examples, "floorplan-rev-A.dxf")
    run, job = compare(program, drawing, drawing, work)
    check(run.returncode == 0, f"self-compare: exit status {run.returncode}\n{run.stderr}")
    with open(os.path.join(job, PAGE), encoding="utf-8") as f:
        html = f.read()
    check('<p id="no-differences">No differences</p>' in html,
          "self-compare: the page says No differences")
    check(page_clouds(html) == {}, "self-compare: no clouds on the page")
    check(page_picture(html)["categories"] == [], "self-compare: no markup to draw")
    # Nothing differs, so the job makes no marked-up drawing to put clouds in.
    check(drawing_clouds(os.path.join(job, COMBINED)) is None,
          "self-compare: no clouds in the combined drawing")


def open_page(program, examples, work):
    # A viewer of our own on PATH records what it was asked to open.
    bin_dir = os.path.join(work, "bin")
    os.makedirs(bin_dir)
    record = os.path.join(work, "opened.txt")
    viewer = os.path.join(bin_dir, "xdg-open")
    with open(viewer, "w") as f:
        f.write(f'#!/bin/sh\nprintf "%s\\n" "$@" > "{record}"\n')
    os.chmod(viewer, 0o755)
    env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""))
    drawing = os.path.join(examples, "floorplan-rev-A.dxf")
    run, job = compare(program, drawing, drawing, os.path.join(work, "out"), "--open", env=env)
    check(run.returncode == 0, f"--open: exit status {run.returncode}\n{run.stderr}")
    for _ in range(100):  # the viewer is not waited for
        if os.path.exists(record) and os.path.getsize(record):
            break
        subprocess.run(["sleep", "0.05"])
    opened = open(record).read() if os.path.exists(record) else ""
    check(opened == os.path.join(job, PAGE) + "\n", f"--open: the viewer got {opened!r}")
    bad = subprocess.run([program, "compare", drawing, drawing, "--basic", "--open"],
                         capture_output=True, text=True)
    check(bad.returncode == 2 and "--open" in bad.stderr, "--basic --open is refused")


def main():
    program, examples = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory(prefix="kstv-page-") as work:
        for name, test in (("example", example_pair), ("self", self_compare), ("open", open_page)):
            folder = os.path.join(work, name)
            os.makedirs(folder)
            test(program, examples, folder)
    print(f"{3 - len({f.split(':')[0] for f in failures})} passed, "
          f"{len({f.split(':')[0] for f in failures})} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
