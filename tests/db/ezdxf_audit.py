#!/usr/bin/env python3
"""Saves every sample drawing through the host program and audits the copy with ezdxf.

usage: ezdxf_audit.py ARXHOST SAMPLES_DIR
Exit 0 when every copy has no audit errors, 1 otherwise, 77 when ezdxf or the samples
are missing (the test is then skipped).
"""
import pathlib
import shutil
import subprocess
import sys
import tempfile

try:
    from ezdxf import recover
except ImportError:
    print("ezdxf is not installed (Debian package python3-ezdxf)")
    sys.exit(77)

tool, samples = sys.argv[1], pathlib.Path(sys.argv[2])
files = sorted(samples.rglob("*.dxf")) if samples.is_dir() else []
if not files:
    print(f"no samples in {samples}")
    sys.exit(77)

failed = 0
with tempfile.TemporaryDirectory() as tmp:
    for f in files:
        # The host locks a drawing it opens as a document: it opens a private copy, so
        # other tests may read the shared sample meanwhile.
        source = pathlib.Path(tmp) / "source.dxf"
        shutil.copyfile(f, source)
        out = pathlib.Path(tmp) / "copy.dxf"
        run = subprocess.run([tool, "--batch", "--open", str(source), "--command", f'SAVEAS "{out}"'],
                             capture_output=True, text=True, timeout=120)
        if run.returncode != 0 or not out.exists():
            print(f"FAIL {f}: host could not save: {run.stdout.strip()} {run.stderr.strip()}")
            failed += 1
            continue
        try:
            doc, auditor = recover.readfile(str(out))
        except Exception as e:  # a copy ezdxf cannot load at all
            print(f"FAIL {f}: ezdxf could not load the copy: {e}")
            failed += 1
            continue
        if auditor.has_errors:
            print(f"FAIL {f}: {[e.message for e in auditor.errors][:5]}")
            failed += 1
        else:
            print(f"ok   {f}")
print(f"{len(files) - failed} passed, {failed} failed")
sys.exit(1 if failed else 0)
