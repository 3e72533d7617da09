#!/usr/bin/env bash
# Times the reading of a DWG drawing in its two steps, measured in one process
# (kstv_dwgbench): the converter (node with LibreDWG, from its start to its end) and the
# host's read of the DXF the converter wrote. Medians over the runs, their ratio, and the
# converter's peak memory (one more run of it alone).
# Builds nothing: point BUILD at a build folder that has kstv_dwgbench.
#
# usage: run_bench.sh [--runs R] [DRAWING.dwg]
#   DRAWING.dwg  default: the largest DWG drawing in ../shared/samples/dwg
#   --runs R     timed runs (default 3)
# Environment: BUILD (default build).
set -uo pipefail
cd "$(dirname "$0")/../.."

die() {
    echo "run_bench.sh: $*" >&2
    exit 2
}

runs=3
drawing=
while (($#)); do
    case $1 in
        --runs)
            runs=${2:-}
            shift
            ;;
        -h | --help)
            sed -n '8,11s/^# \{0,1\}//p' "$0"
            exit 0
            ;;
        -*) die "unknown option $1" ;;
        *) drawing=$1 ;;
    esac
    shift
done
[[ $runs =~ ^[1-9][0-9]*$ ]] || die "--runs needs a positive integer"
if [[ -z $drawing ]]; then
    drawing=$(ls -S ../shared/samples/dwg/*.dwg 2>/dev/null | head -1)
    [[ -n $drawing ]] || die "no DWG drawing given and none in ../shared/samples/dwg"
fi
[[ -f $drawing ]] || die "$drawing: no such file"
tool=${BUILD:-build}/bench/dwg/kstv_dwgbench
[[ -x $tool ]] || die "$tool not found; build it first: cmake --build ${BUILD:-build} --target kstv_dwgbench"
[[ -d tools/dwg/node_modules ]] || die "the converter's package is not installed: run tools/setup-debian.sh"
work=$(mktemp -d) || die "cannot make a temporary folder"
trap 'rm -rf "$work"' EXIT

median() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
        if (NR) printf "%.3f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# The machine may be shared: the load says how far wall times can be trusted.
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg); $runs run(s)"
convert_s=() read_s=()
for ((r = 1; r <= runs; r++)); do
    echo "run $r of $runs..." >&2
    "$tool" "$drawing" >"$work/out" 2>"$work/err" || die "kstv_dwgbench failed: $(cat "$work/err")"
    get() { sed -n "s/^$1=//p" "$work/out"; }
    convert_s+=("$(get convert_seconds)") read_s+=("$(get read_seconds)")
done
/usr/bin/time -f %M -o "$work/rss" node tools/dwg/dwg2dxf.mjs "$drawing" "$work/converted.dxf" ||
    die "the converter failed on $drawing"
c=$(median "${convert_s[@]}") d=$(median "${read_s[@]}")
echo "drawing: $drawing ($(stat -c %s "$drawing") bytes; converted DXF $(stat -c %s "$work/converted.dxf") bytes)"
printf '%-32s %8s\n' "step (median wall seconds)" "seconds"
printf '%-32s %8s\n' "conversion" "$c"
printf '%-32s %8s\n' "host read of the converted DXF" "$d"
awk -v c="$c" -v d="$d" 'BEGIN { if (d > 0) printf "conversion / read: %.0fx\n", c / d }'
echo "converter peak memory: $(awk '{ printf "%.0f", $1 / 1024 }' "$work/rss") MiB"
