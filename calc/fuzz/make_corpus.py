#!/usr/bin/python3
"""Seeds for the compare job fuzzer: small drawings compared with themselves, the
project's revision pairs, and for each small sample a revision of it as another writer
saves it (one entity recoloured, one erased, one added).

    /usr/bin/python3 calc/fuzz/make_corpus.py OUT [SAMPLES]

SAMPLES defaults to the shared samples beside the project; drawings larger than
--max-bytes are left out, as the fuzzer would cut them.
"""
import argparse
import hashlib
import io
import pathlib
import sys

SEPARATOR = b"\n=KSTV=NEW=DRAWING=\n"
ROOT = pathlib.Path(__file__).resolve().parents[2]


def write_seed(out, data):
    name = hashlib.sha1(data).hexdigest()
    (out / name).write_bytes(data)


def revision(data):
    """The drawing re-saved with three planted changes, or None where ezdxf cannot."""
    try:
        import ezdxf
    except ImportError:
        return None
    try:
        doc = ezdxf.read(io.StringIO(data.decode("utf-8", errors="replace")))
        msp = doc.modelspace()
        entities = list(msp)
        if entities:
            entities[0].dxf.color = 1 if entities[0].dxf.get("color", 256) != 1 else 3
        if len(entities) > 1:
            msp.delete_entity(entities[-1])
        msp.add_line((0, 0), (10, 5), dxfattribs={"layer": "KSTV_FUZZ"})
        text = io.StringIO()
        doc.write(text)
        return text.getvalue().encode("utf-8")
    except Exception:  # a sample ezdxf cannot take is still a self-comparison seed
        return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out", type=pathlib.Path)
    parser.add_argument("samples", type=pathlib.Path, nargs="?",
                        default=ROOT.parent / "shared" / "samples")
    parser.add_argument("--max-bytes", type=int, default=262144)
    args = parser.parse_args()
    args.out.mkdir(parents=True, exist_ok=True)

    pairs = [(ROOT / "examples" / "floorplan-rev-A.dxf", ROOT / "examples" / "floorplan-rev-B.dxf"),
             (ROOT / "tests/calc/fixtures/job/old.dxf", ROOT / "tests/calc/fixtures/job/new.dxf")]
    for old, new in pairs:
        if old.exists() and new.exists():
            write_seed(args.out, old.read_bytes() + SEPARATOR + new.read_bytes())
    for drawing in sorted((ROOT / "tests/calc/fixtures/job").glob("*.dxf")):
        write_seed(args.out, drawing.read_bytes())

    count = 0
    if not args.samples.is_dir():
        print(f"{args.samples}: no samples there; seeded from the project's drawings only",
              file=sys.stderr)
    else:
        for drawing in sorted(args.samples.rglob("*")):
            if drawing.suffix.lower() != ".dxf" or drawing.stat().st_size > args.max_bytes // 2:
                continue
            data = drawing.read_bytes()
            write_seed(args.out, data)
            changed = revision(data)
            if changed and len(data) + len(changed) + len(SEPARATOR) <= args.max_bytes:
                write_seed(args.out, data + SEPARATOR + changed)
            count += 1
    print(f"{len(list(args.out.iterdir()))} seeds in {args.out} ({count} samples)")


if __name__ == "__main__":
    main()
