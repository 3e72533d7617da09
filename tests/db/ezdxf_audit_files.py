#!/usr/bin/env python3
"""Audits DXF files with ezdxf.

usage: ezdxf_audit_files.py FILE...
Exit 0 when no file has audit errors, 1 otherwise (each failure printed), 77 when ezdxf is
missing.
"""
import sys

try:
    from ezdxf import recover
except ImportError:
    print("ezdxf is not installed (Debian package python3-ezdxf)")
    sys.exit(77)

failed = 0
for name in sys.argv[1:]:
    try:
        doc, auditor = recover.readfile(name)
    except Exception as e:  # a file ezdxf cannot load at all
        print(f"FAIL {name}: ezdxf could not load it: {e}")
        failed += 1
        continue
    if auditor.has_errors:
        print(f"FAIL {name}: {[e.message for e in auditor.errors][:5]}")
        failed += 1
sys.exit(1 if failed else 0)
