#!/usr/bin/env bash
# Checks kstv_gen_drawing: its options and errors, that a seed reproduces the same bytes, that
# dxflib reads the result and that ezdxf audits it without a fault (check_drawing.py).
# usage: check_generator.sh KSTV_GEN_DRAWING [KSTV_BENCH_DXFLIB]
# Exits 77 (skipped) when python3-ezdxf is missing and everything else passed.
set -u

gen=$1
dxflib=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

pass() { passed=$((passed + 1)); }
fail() {
    echo "FAIL $*"
    failed=$((failed + 1))
}

# Runs the generator and checks its exit code and the start of its message.
expect_exit() {
    local want=$1 message=$2
    shift 2
    local got=0
    "$gen" "$@" >"$work/out" 2>"$work/err" || got=$?
    if [[ $got != "$want" ]] || ! grep -qF -- "$message" "$work/err"; then
        fail "kstv_gen_drawing $*: exit $got, wanted $want with '$message'; said: $(cat "$work/err")"
    else
        pass
    fi
}

expect_exit 2 "no output file"
expect_exit 2 "--entities: not a non-negative integer: 12x" "$work/x.dxf" --entities 12x
expect_exit 2 "--seed: not a non-negative integer: -1" "$work/x.dxf" --seed -1
expect_exit 2 "--entities needs a value" "$work/x.dxf" --entities
expect_exit 2 "unknown option --fast" "$work/x.dxf" --fast
expect_exit 2 "more than one output file" "$work/x.dxf" "$work/y.dxf"
expect_exit 1 "$work/missing/x.dxf: cannot open for writing" "$work/missing/x.dxf"

entities=2000
"$gen" "$work/a.dxf" --entities $entities --seed 7 >"$work/a.out" || fail "generator failed on a.dxf"
"$gen" "$work/b.dxf" --entities $entities --seed 7 >/dev/null || fail "generator failed on b.dxf"
"$gen" "$work/c.dxf" --entities $entities --seed 8 >/dev/null || fail "generator failed on c.dxf"
if cmp -s "$work/a.dxf" "$work/b.dxf"; then pass; else fail "same seed, different files"; fi
if cmp -s "$work/a.dxf" "$work/c.dxf"; then fail "different seeds, same file"; else pass; fi
bytes=$(stat -c %s "$work/a.dxf")
if grep -qx "bytes=$bytes" "$work/a.out"; then pass; else fail "reported size differs from $bytes"; fi

if [[ -n $dxflib ]]; then
    if "$dxflib" "$work/a.dxf" | grep -q '^read_seconds='; then pass; else fail "dxflib did not read it"; fi
fi

skipped=0
if /usr/bin/python3 -c 'import ezdxf' 2>/dev/null; then
    if /usr/bin/python3 "$here/check_drawing.py" "$work/a.dxf" $entities; then
        pass
    else
        fail "check_drawing.py"
    fi
else
    echo "ezdxf missing (Debian package python3-ezdxf): drawing audit skipped"
    skipped=1
fi

echo "$passed passed, $failed failed"
if ((failed > 0)); then exit 1; fi
if ((skipped)); then exit 77; fi
exit 0
