#!/usr/bin/python3
"""The report page in a real browser: Debian's chromium, headless, driven through
chromedriver's WebDriver protocol with nothing but the standard library.

Loads the page from the file system, checks it drew the picture and the list, clicks a
row and checks that the view moved to that entity and marked it, steps with the Next
button and a key, hides a category. Skips (exit status 77) where chromium or chromedriver
is absent.

usage: page_browser_test.py KESTROVALE EXAMPLES_DIR        the test, on the example pair
       page_browser_test.py --page FILE [--select N] [--screenshot PNG]
                                       open a page, time it, select change N, picture it
"""
import base64
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

SKIP = 77
CHROMIUM = os.environ.get("CHROMIUM", "/usr/bin/chromium")
CHROMEDRIVER = os.environ.get("CHROMEDRIVER", "/usr/bin/chromedriver")
# What this machine's closed network needs: no background connections, no updates.
FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--window-size=1400,900"]
ELEMENT = "element-6066-11e4-a52e-4f735466cecf"


class Driver:
    """One chromedriver and one browser session, ended on every way out."""

    def __init__(self, profile):
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            self.port = s.getsockname()[1]
        self.process = subprocess.Popen([CHROMEDRIVER, f"--port={self.port}"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.session = None
        deadline = time.time() + 20
        while True:
            try:
                if self.call("GET", "/status")["ready"]:
                    break
            except (OSError, urllib.error.URLError):
                pass
            if time.time() > deadline:
                raise RuntimeError("chromedriver did not start")
            time.sleep(0.1)
        options = {"binary": CHROMIUM, "args": FLAGS + [f"--user-data-dir={profile}"]}
        caps = {"capabilities": {"alwaysMatch": {"goog:chromeOptions": options}}}
        self.session = self.call("POST", "/session", caps)["sessionId"]

    def call(self, method, path, body=None):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(f"http://127.0.0.1:{self.port}{path}", data=data,
                                         method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=120) as answer:
                return json.load(answer)["value"]
        except urllib.error.HTTPError as e:
            raise RuntimeError(f"{method} {path}: {e.read().decode(errors='replace')}") from None

    def do(self, method, path, body=None):
        return self.call(method, f"/session/{self.session}{path}", body)

    def script(self, code, *args):
        return self.do("POST", "/execute/sync", {"script": code, "args": list(args)})

    def find(self, css):
        return self.do("POST", "/element", {"using": "css selector", "value": css})[ELEMENT]

    def click(self, css):
        self.do("POST", f"/element/{self.find(css)}/click", {})

    def close(self):
        try:
            if self.session:
                self.call("DELETE", f"/session/{self.session}")
        finally:
            self.process.terminate()
            self.process.wait(timeout=10)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def browser_missing():
    for program in (CHROMIUM, CHROMEDRIVER):
        if not shutil.which(program):
            return program
    return None


def open_page(driver, page):
    """Loads the page; returns the seconds until its script had filled the list."""
    start = time.monotonic()
    driver.do("POST", "/url", {"url": "file://" + os.path.abspath(page)})
    driver.do("POST", "/timeouts", {"script": 60000})
    # The load has ended once navigation returns; the list is filled by then.
    ready = driver.script("return document.readyState === 'complete' && "
                          "!!document.getElementById('shown-count').textContent")
    return time.monotonic() - start, ready


def view_box(driver):
    return [float(v) for v in driver.script(
        "return document.getElementById('picture').dataset.view").split()]


def picture_box(frame, extents):
    """An entity's extents in picture units: x0, y0, x1, y1 with y downwards."""
    x0, y0, x1, y1 = extents
    k = frame["scale"]
    return [(x0 - frame["x0"]) * k, (frame["y1"] - y1) * k, (x1 - frame["x0"]) * k,
            (frame["y1"] - y0) * k]


def run_test(program, examples):
    failures = []

    def check(condition, message):
        if not condition:
            failures.append(message)
            print("FAILED:", message)

    with tempfile.TemporaryDirectory(prefix="kstv-browser-") as work:
        run = subprocess.run([program, "compare", os.path.join(examples, "floorplan-rev-A.dxf"),
                              os.path.join(examples, "floorplan-rev-B.dxf"), "--out", work,
                              "--no-pictures"], capture_output=True, text=True, timeout=300)
        if run.returncode != 1:
            print(run.stdout, run.stderr)
            return 1
        job = next(os.path.join(work, f) for f in os.listdir(work) if f.endswith(".CMP"))
        page = os.path.join(job, "Kestrovale - Report.html")
        with open(os.path.join(job, "KSTV_CHG.JSON"), encoding="utf-8") as f:
            entities = json.load(f)["entities"]
        with Driver(os.path.join(work, "profile")) as driver:
            seconds, ready = open_page(driver, page)
            check(ready, "the page's script filled the list")
            rows = driver.script("return document.querySelectorAll('#change-list tbody tr').length")
            check(rows == len(entities), f"one row per entity: {rows} of {len(entities)}")
            whole = view_box(driver)

            # A small entity far from the middle: the view must move to it and shrink.
            target = entities[len(entities) // 2]
            for e in entities:
                if e["extents"].get("new") and e["category"] == "added":
                    target = e
                    break
            driver.click(f'#change-list tbody tr[data-number="{target["number"]}"]')
            zoomed = view_box(driver)
            check(zoomed != whole and zoomed[2] < whole[2] / 2,
                  f"clicking change {target['number']} zoomed in: {whole} -> {zoomed}")
            frame = driver.script("return JSON.parse(document.getElementById('kstv-picture')"
                                  ".textContent).frame")
            x0, y0, x1, y1 = picture_box(frame, target["extents"]["new"])
            inside = (x0 >= zoomed[0] and y0 >= zoomed[1] and x1 <= zoomed[0] + zoomed[2]
                      and y1 <= zoomed[1] + zoomed[3])
            check(inside, f"the entity {[x0, y0, x1, y1]} lies in the view {zoomed}")
            marked = driver.script("return document.getElementById('picture').dataset.marked")
            check(marked == str(target["number"]), f"the entity is marked: {marked}")
            selected = driver.script("return document.querySelector('tr.selected').dataset.number")
            check(selected == str(target["number"]), f"the clicked row is selected: {selected}")

            driver.click("#next")
            after = driver.script("return document.querySelector('tr.selected').dataset.number")
            position = [str(e["number"]) for e in entities].index(str(target["number"]))
            if position + 1 < len(entities):
                check(after == str(entities[position + 1]["number"]), f"Next selects {after}")
            driver.do("POST", "/actions", {"actions": [{"type": "key", "id": "keys", "actions": [
                {"type": "keyDown", "value": "p"}, {"type": "keyUp", "value": "p"}]}]})
            back = driver.script("return document.querySelector('tr.selected').dataset.number")
            check(back == str(target["number"]), f"the key p steps back: {back}")

            driver.click('input[data-group="NAD"]')
            hidden = driver.script("return document.getElementById('picture').dataset.hidden")
            check(hidden == "NAD", f"the added entities are hidden: {hidden}")

            driver.click("#filter-category")
            driver.script("const s = document.getElementById('filter-category');"
                          "s.value = 'erased'; s.dispatchEvent(new Event('change'));")
            shown = driver.script("return [...document.querySelectorAll('#change-list tbody tr')]"
                                  ".map(r => r.children[1].textContent)")
            check(shown and set(shown) == {"erased"}, f"the category filter: {set(shown)}")
    print(f"{0 if failures else 1} passed, {1 if failures else 0} failed")
    return 1 if failures else 0


def measure(page, screenshot, select):
    with tempfile.TemporaryDirectory(prefix="kstv-browser-") as work:
        with Driver(os.path.join(work, "profile")) as driver:
            seconds, ready = open_page(driver, page)
            rows = driver.script("return document.querySelectorAll('#change-list tbody tr').length")
            print(f"opened in {seconds:.2f} s, list filled: {ready}, rows: {rows}")
            if select:
                driver.click(f'#change-list tbody tr[data-number="{select}"]')
                time.sleep(0.5)
            if screenshot:
                with open(screenshot, "wb") as f:
                    f.write(base64.b64decode(driver.do("GET", "/screenshot")))
    return 0


def main():
    missing = browser_missing()
    if missing:
        print(f"SKIPPED: {missing} is not installed (Debian's chromium and chromium-driver)")
        return SKIP
    args = sys.argv[1:]
    if args and args[0] == "--page":
        shot = args[args.index("--screenshot") + 1] if "--screenshot" in args else None
        select = args[args.index("--select") + 1] if "--select" in args else None
        return measure(args[1], shot, select)
    return run_test(args[0], args[1])


if __name__ == "__main__":
    sys.exit(main())
