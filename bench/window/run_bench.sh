#!/usr/bin/env bash
# Frames per second of the window's drawing view on the combined drawing of generated
# revision pairs, offscreen (kstv_viewbench): the display list's build, then pan over the
# whole drawing, zoom in and out about the centre, and pan over a close-up (a sixteenth
# of the width). Builds nothing: point BUILD at a build folder that has the tools.
#
# usage: run_bench.sh [--quick] [--generated] [--size WxH] [N ...]
#   N           entities of the old drawing of a pair (default: 100000 1000000)
#   --generated view the generated old drawing instead of the pair's combined drawing
#   --size WxH  the view's size (default 1280x800)
#   --quick     smoke check: size 20000
# Environment: BUILD (default build), TMPDIR (where pairs and results are kept, default /tmp).
set -uo pipefail

die() {
    echo "run_bench.sh: $*" >&2
    exit 2
}

size=1280x800
sizes=()
generated=0
while (($#)); do
    case $1 in
        --quick) sizes=(20000) ;;
        --generated) generated=1 ;;
        --size) size=${2:-}; shift ;;
        -h | --help) sed -n '7,12s/^# \{0,1\}//p' "$0"; exit 0 ;;
        -*) die "unknown option $1" ;;
        *) sizes+=("$1") ;;
    esac
    shift
done
((${#sizes[@]})) || sizes=(100000 1000000)
[[ $size =~ ^[1-9][0-9]*x[1-9][0-9]*$ ]] || die "--size needs WxH, not '$size'"

build=${BUILD:-build}
gen=$build/bench/db/kstv_gen_drawing
revise=$build/bench/calc/kstv_make_revision
front=$build/bin/kestrovale
tool=$build/bench/window/kstv_viewbench
for t in "$gen" "$revise" "$front" "$tool"; do
    [[ -x $t ]] || die "$t not found; build it first: cmake --build $build --target $(basename "$t")"
done
store=${TMPDIR:-/tmp}

echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg); view $size"
printf '%-9s %11s %8s | %9s %8s %9s | %s\n' entities primitives build_s pan_whole zoom pan_close \
    "frames per second"
failed=0
for n in "${sizes[@]}"; do
    [[ $n =~ ^[1-9][0-9]*$ ]] || die "N must be a positive integer, not '$n'"
    pair=$store/kstv_view_pair_$n
    combined=$pair/result/Kestrovale\ -\ Combined\ drawing.dwg
    if ((generated)); then
        combined=$pair/old.dxf
        [[ -s $combined ]] || { mkdir -p "$pair" && "$gen" "$combined" --entities "$n" >/dev/null; } ||
            die "kstv_gen_drawing failed"
    elif [[ ! -s $combined ]]; then
        echo "making the pair of $n entities and comparing it..." >&2
        mkdir -p "$pair" || die "cannot make $pair"
        "$gen" "$pair/old.dxf" --entities "$n" >/dev/null || die "kstv_gen_drawing failed"
        "$revise" "$pair/old.dxf" "$pair/new.dxf" >/dev/null || die "kstv_make_revision failed"
        ARXHOST_REGISTRY=$pair/settings.sqlite3 "$front" compare "$pair/old.dxf" "$pair/new.dxf" \
            --out "$pair/jobs" --no-pictures >/dev/null
        job=$(ls -d "$pair"/jobs/*.CMP | head -1)
        [[ -s $job/Kestrovale\ -\ Combined\ drawing.dwg ]] || die "no combined drawing in $pair/jobs"
        rm -rf "$pair/result" && mv "$job" "$pair/result"
    fi
    echo "$n: $combined" >&2
    if ! QT_QPA_PLATFORM=offscreen "$tool" "$combined" --size "$size" >"$pair/out" 2>"$pair/err"; then
        echo "run_bench.sh: kstv_viewbench failed: $(cat "$pair/err")" >&2
        failed=1
        continue
    fi
    get() { sed -n "s/^$1=//p" "$pair/out"; }
    printf '%-9s %11s %8s | %9s %8s %9s |\n' "$n" "$(get primitives)" "$(get build_seconds)" \
        "$(get pan_extents_fps)" "$(get zoom_fps)" "$(get pan_close_fps)"
done
exit $((failed ? 1 : 0))
