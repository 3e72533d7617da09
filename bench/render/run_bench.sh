#!/usr/bin/env bash
# Times the host's pictures of generated drawings against the host reading the same drawing,
# measured in the same process (kstv_renderbench): per size the medians of the read, the SVG
# and the PNG (wall and CPU seconds), each picture's time as a multiple of the read, and the
# peak memory. Target: the SVG takes no longer than the read.
# Builds nothing: point BUILD at a build folder that has the tools.
#
# usage: run_bench.sh [--quick] [--runs R] [--size WxH] [N ...]
#   N          model space entities of a drawing (default: 10000 100000 1000000)
#   --runs R   timed runs per size (default 3); medians are reported
#   --size WxH picture size (default 1024x768)
#   --quick    smoke check: sizes 2000 and 20000, 1 run
# Environment: BUILD (default build), TMPDIR (where the drawings are kept, default /tmp).
set -uo pipefail
source "$(dirname "$0")/../common.sh"

runs=3
size=1024x768
sizes=()
while (($#)); do
    case $1 in
        --quick) sizes=(2000 20000) runs=1 ;;
        --runs)
            runs=${2:-}
            shift
            ;;
        --size)
            size=${2:-}
            shift
            ;;
        -h | --help)
            sed -n '8,13s/^# \{0,1\}//p' "$0"
            exit 0
            ;;
        -*) die "unknown option $1" ;;
        *) sizes+=("$1") ;;
    esac
    shift
done
((${#sizes[@]})) || sizes=(10000 100000 1000000)
[[ $runs =~ ^[1-9][0-9]*$ ]] || die "--runs needs a positive integer"
[[ $size =~ ^[1-9][0-9]*x[1-9][0-9]*$ ]] || die "--size needs WxH, not '$size'"
for n in "${sizes[@]}"; do
    [[ $n =~ ^[1-9][0-9]*$ ]] || die "N must be a positive integer, not '$n'"
done

build=${BUILD:-build}
gen=$build/bench/db/kstv_gen_drawing
tool=$build/bench/render/kstv_renderbench
for t in "$gen" "$tool"; do
    [[ -x $t ]] || die "$t not found; build it first: cmake --build $build --target $(basename "$t")"
done
store=${TMPDIR:-/tmp}
make_work_folder

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2fx", a / b }'; }

failed=0
# The machine may be shared: the load says how far wall times can be trusted.
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg); picture size $size; $runs run(s) per size"
echo
printf '%-9s %7s | %7s %7s %8s %7s %8s | %8s %7s %7s | %8s %6s | %s\n' entities MB read_s \
    svg_s svg/read png_s png/read read_cpu svg_cpu png_cpu peak_MB x_file "SVG <= read"
for n in "${sizes[@]}"; do
    drawing=$store/kstv_bench_drawing_$n.dxf
    if [[ ! -s $drawing ]]; then
        echo "generating $drawing ($n entities)..." >&2
        "$gen" "$drawing.part" --entities "$n" >/dev/null || die "kstv_gen_drawing failed"
        mv "$drawing.part" "$drawing"
    fi
    bytes=$(stat -c %s "$drawing")
    cat "$drawing" >/dev/null # reads come from the page cache
    read_s=() svg_s=() png_s=() read_c=() svg_c=() png_c=() peak=()
    for ((r = 1; r <= runs; r++)); do
        echo "$n entities: run $r of $runs..." >&2
        if ! "$tool" "$drawing" "$work" --size "$size" >"$work/out" 2>"$work/err"; then
            echo "run_bench.sh: kstv_renderbench failed on $drawing: $(cat "$work/err")" >&2
            failed=1
            continue
        fi
        get() { sed -n "s/^$1=//p" "$work/out"; }
        read_s+=("$(get read_seconds)") svg_s+=("$(get svg_seconds)") png_s+=("$(get png_seconds)")
        read_c+=("$(get read_cpu_seconds)") svg_c+=("$(get svg_cpu_seconds)")
        png_c+=("$(get png_cpu_seconds)") peak+=("$(get peak_rss_kb)")
    done
    ((${#read_s[@]})) || continue
    r=$(median "${read_s[@]}") s=$(median "${svg_s[@]}") p=$(median "${png_s[@]}")
    pk=$(median "${peak[@]}")
    met=$(awk -v s="$s" -v r="$r" 'BEGIN { print (s <= r) ? "met" : "MISSED" }')
    printf '%-9s %7.1f | %7s %7s %8s %7s %8s | %8s %7s %7s | %8.0f %6.2f | %s\n' "$n" \
        "$(awk -v b="$bytes" 'BEGIN { print b / 1e6 }')" "$r" "$s" "$(ratio "$s" "$r")" "$p" \
        "$(ratio "$p" "$r")" "$(median "${read_c[@]}")" "$(median "${svg_c[@]}")" \
        "$(median "${png_c[@]}")" "$(awk -v k="$pk" 'BEGIN { print k * 1024 / 1e6 }')" \
        "$(awk -v k="$pk" -v b="$bytes" 'BEGIN { print k * 1024 / b }')" "$met"
done
echo
echo "seconds are medians of wall time (cpu: user + system of all threads); MB = 10^6 bytes;"
echo "peak_MB: the process's peak resident memory over read, SVG and PNG; x_file: that over the file size"
exit $((failed ? 1 : 0))
