#!/usr/bin/env bash
# Times reading and saving a generated drawing: `cat` (the floor), libdxflib (the baseline) and
# the host's own reader and saver (kstv_dbbench), then prints the medians and the ratios the
# targets are stated in. Builds nothing: point BUILD at a build folder that has the tools.
#
# usage: run_bench.sh [--quick] [--regen] [N] [RUNS]
#   N       model space entities of the drawing (default 1000000)
#   RUNS    timed runs of each reader (default 5); medians are reported
#   --quick smoke check: N=20000, RUNS=3
#   --regen write the drawing again even if it is already there
# Environment: BUILD (default build), TMPDIR (where the drawing is kept, default /tmp).
set -uo pipefail

usage() { sed -n '6,12s/^# \{0,1\}//p' "$0"; }

die() {
    echo "run_bench.sh: $*" >&2
    exit 2
}

quick=0
regen=0
positional=()
for arg in "$@"; do
    case $arg in
        --quick) quick=1 ;;
        --regen) regen=1 ;;
        -h | --help)
            usage
            exit 0
            ;;
        -*) die "unknown option $arg" ;;
        *) positional+=("$arg") ;;
    esac
done
((${#positional[@]} <= 2)) || die "too many arguments"
if ((quick)); then
    ((${#positional[@]} == 0)) || die "--quick takes no N or RUNS"
    entities=20000
    runs=3
else
    entities=${positional[0]:-1000000}
    runs=${positional[1]:-5}
fi
[[ $entities =~ ^[1-9][0-9]*$ ]] || die "N must be a positive integer, not '$entities'"
[[ $runs =~ ^[1-9][0-9]*$ ]] || die "RUNS must be a positive integer, not '$runs'"

build=${BUILD:-build}
bin=$build/bench/db
gen=$bin/kstv_gen_drawing
dxflib=$bin/kstv_bench_dxflib
dbbench=$bin/kstv_dbbench
[[ -x $gen ]] || die "$gen not found; build it first: cmake --build $build --target kstv_gen_drawing"

drawing=${TMPDIR:-/tmp}/kstv_bench_drawing_$entities.dxf
work=$(mktemp -d) || die "cannot make a temporary folder"
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.6f", b - a }'; }

# Sets $v to the value of `key=` in the last tool's output; a missing one fails the run.
field() {
    v=$(sed -n "s/^$1=//p" <<<"$out" | head -n 1)
    if [[ -z $v ]]; then
        echo "run_bench.sh: $2 printed no $1=" >&2
        failed=1
    fi
}

# Median of the values after the printf format; empty when there are none.
median() {
    local format=$1
    shift
    (($# > 0)) || return 0
    printf '%s\n' "$@" | sort -g | awk -v f="$format" '{ v[NR] = $1 } END {
        printf f, (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

gen_note="reused"
if ((regen)) || [[ ! -s $drawing ]]; then
    echo "generating $drawing ($entities entities)..."
    t0=$(now)
    # Written beside the final name and moved in place, so an interrupted run leaves no half file.
    if ! "$gen" "$drawing.part" --entities "$entities" >"$work/gen.out"; then
        rm -f "$drawing.part"
        die "kstv_gen_drawing failed"
    fi
    mv "$drawing.part" "$drawing"
    gen_note="$(awk -v a="$t0" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }') s"
fi
size=$(stat -c %s "$drawing")

have_dxflib=0
[[ -x $dxflib ]] && have_dxflib=1
have_dbbench=0
[[ -x $dbbench ]] && have_dbbench=1

failed=0
out=""
# Runs a tool and leaves its standard output in $out; on failure says so and marks the run failed.
run_tool() {
    if ! "$@" >"$work/out" 2>"$work/err"; then
        echo "run_bench.sh: $* failed: $(cat "$work/err")" >&2
        failed=1
        return 1
    fi
    out=$(cat "$work/out")
}

cat_s=() dxflib_s=() read_s=() save_s=() rss_kb=() save_bytes=()
cat "$drawing" >/dev/null # every run then reads from the page cache
for ((run = 1; run <= runs; run++)); do
    echo "run $run of $runs..." >&2
    t0=$(now)
    cat "$drawing" >/dev/null
    cat_s+=("$(elapsed "$t0" "$(now)")")

    if ((have_dxflib)) && run_tool "$dxflib" "$drawing"; then
        field read_seconds kstv_bench_dxflib
        [[ -n $v ]] && dxflib_s+=("$v")
    fi
    if ((have_dbbench)); then
        if run_tool "$dbbench" read "$drawing"; then
            field read_seconds "kstv_dbbench read"
            [[ -n $v ]] && read_s+=("$v")
            field peak_rss_kb "kstv_dbbench read"
            [[ -n $v ]] && rss_kb+=("$v")
        fi
        rm -f "$work/saved.dxf"
        if run_tool "$dbbench" save "$drawing" "$work/saved.dxf"; then
            field save_seconds "kstv_dbbench save"
            if [[ ! -s $work/saved.dxf ]]; then
                echo "run_bench.sh: kstv_dbbench save wrote no file" >&2
                failed=1
            elif [[ -n $v ]]; then
                save_s+=("$v")
                save_bytes+=("$(stat -c %s "$work/saved.dxf")")
            fi
        fi
    fi
done

# MB are 10^6 bytes, as the targets count them.
mbps() { awk -v b="$1" -v s="$2" 'BEGIN { if (s > 0) printf "%.1f", b / 1e6 / s }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {
    if (a != "" && b > 0) { r = a / b; printf (r < 0.1 ? "%.4fx" : "%.2fx"), r } }'; }
# "met >= 300 MB/s" or "MISSED: >= 300 MB/s"; nothing without a value.
meets() { awk -v v="$1" -v t="$2" -v dir="$3" -v unit="$4" 'BEGIN {
    if (v == "") exit; ok = (dir == ">=") ? v >= t : v <= t
    printf "%s %s %s%s", (ok ? "met" : "MISSED:"), dir, t, unit }'; }

cat_med=$(median %.6f "${cat_s[@]}")
cat_mbps=$(mbps "$size" "$cat_med")
dxflib_med=$(median %.6f "${dxflib_s[@]}")
dxflib_mbps=$([[ -n $dxflib_med ]] && mbps "$size" "$dxflib_med")
read_med=$(median %.6f "${read_s[@]}")
read_mbps=$([[ -n $read_med ]] && mbps "$size" "$read_med")
save_med=$(median %.6f "${save_s[@]}")
save_size=$(median %.0f "${save_bytes[@]}")
save_mbps=$([[ -n $save_med ]] && mbps "$save_size" "$save_med")
rss_med=$(median %.0f "${rss_kb[@]}")
rss_x=$([[ -n $rss_med ]] && awk -v k="$rss_med" -v s="$size" 'BEGIN { printf "%.2f", k * 1024 / s }')

echo
printf 'drawing   %s\n' "$drawing"
printf 'size      %s bytes (%.1f MB), %s entities; generator: %s\n' "$size" \
    "$(awk -v s="$size" 'BEGIN { print s / 1e6 }')" "$entities" "$gen_note"
printf 'runs      %s, medians below; MB = 10^6 bytes\n\n' "$runs"
row() { printf '%-16s %10s %10s %11s %9s  %s\n' "$@"; }
row "" "seconds" "MB/s" "vs dxflib" "vs cat" "target"
row "cat (floor)" "$cat_med" "$cat_mbps" "" "1.00x" ""
if ((have_dxflib)); then
    row "dxflib read" "${dxflib_med:-failed}" "$dxflib_mbps" "1.00x" "$(ratio "$dxflib_mbps" "$cat_mbps")" ""
else
    row "dxflib read" "-" "-" "" "" "skipped: $dxflib not built (libdxflib-dev)"
fi
if ((have_dbbench)); then
    row "kstv read" "${read_med:-failed}" "$read_mbps" "$(ratio "$read_mbps" "$dxflib_mbps")" \
        "$(ratio "$read_mbps" "$cat_mbps")" "$(meets "$read_mbps" 300 '>=' ' MB/s')"
    row "kstv save" "${save_med:-failed}" "$save_mbps" "$(ratio "$save_mbps" "$dxflib_mbps")" \
        "$(ratio "$save_mbps" "$cat_mbps")" "$(meets "$save_mbps" 300 '>=' ' MB/s')"
    if [[ -n $rss_med ]]; then
        printf '\npeak RSS after reading: %s KiB = %s x the file size (%s)\n' "$rss_med" "$rss_x" \
            "$(meets "$rss_x" 1.5 '<=' 'x')"
    else
        printf '\npeak RSS after reading: not reported\n'
    fi
    [[ -n $save_size ]] && printf 'saved file: %s bytes\n' "$save_size"
else
    row "kstv read" "-" "-" "" "" "skipped: $dbbench not built yet"
    row "kstv save" "-" "-" "" "" "skipped: $dbbench not built yet"
fi
exit $((failed ? 1 : 0))
