#!/usr/bin/env bash
# Every speed and memory figure of the system in one run, each beside its baseline: on a
# generated revision pair per size, `cat` of the old drawing (the floor), dxflib's bare parse
# of it (the baseline reader), the host's read of each drawing, the whole compare job in the
# host program, the PNG picture of the old drawing against its read (one process), and
# `kestrovale compare` end to end with its pictures. Prints the medians, the ratios the
# targets are stated in, and how each figure grows per entity from the first size.
# Builds nothing: point BUILD at a build folder that has the tools (see bench/README.md).
#
# usage: run_all.sh [--runs R] [--quick] [N ...]
#   N        model space entities of the old drawing (default: 100000 1000000)
#   --runs R timed runs per size (default 3); medians are reported
#   --quick  smoke check: sizes 2000 and 20000, 1 run
# Environment: BUILD (default build), TMPDIR (where the drawings are kept, default /tmp).
set -uo pipefail
source "$(dirname "$0")/common.sh"

runs=3
sizes=()
while (($#)); do
    case $1 in
        --quick) sizes=(2000 20000) runs=1 ;;
        --runs) runs=${2:-}; shift ;;
        -h | --help) sed -n '10,14s/^# \{0,1\}//p' "$0"; exit 0 ;;
        -*) die "unknown option $1" ;;
        *) sizes+=("$1") ;;
    esac
    shift
done
((${#sizes[@]})) || sizes=(100000 1000000)
[[ $runs =~ ^[1-9][0-9]*$ ]] || die "--runs needs a positive integer"
for n in "${sizes[@]}"; do
    [[ $n =~ ^[1-9][0-9]*$ ]] || die "N must be a positive integer, not '$n'"
done

build=${BUILD:-build}
gen=$build/bench/db/kstv_gen_drawing
revise=$build/bench/calc/kstv_make_revision
dxflib=$build/bench/db/kstv_bench_dxflib
dbbench=$build/bench/db/kstv_dbbench
render=$build/bench/render/kstv_renderbench
host=$build/host/program/arxhost
module=$build/modules/kstv_calc.arx
cli=$build/bin/kestrovale
for tool in "$gen" "$revise" "$dxflib" "$dbbench" "$render" "$host" "$module" "$cli"; do
    [[ -e $tool ]] || die "$tool not found; build it first"
done
store=${TMPDIR:-/tmp}
make_work_folder

calc() { awk "BEGIN { printf \"$1\", $2 }"; }
# "met" or "MISSED" for a value against its target.
verdict() { awk -v v="$1" -v t="$2" -v d="$3" 'BEGIN {
    ok = (d == ">=") ? v >= t : v <= t; printf "%s %s %s", (ok ? "met" : "MISSED"), d, t }'; }
# Sets $v to `key=` of the file; fails the run without it.
field() {
    v=$(sed -n "s/^$1=//p" "$2" | head -n 1)
    [[ -n $v ]] || die "$3 printed no $1= ($(tail -3 "$2" "$work/err" 2>/dev/null | tr '\n' ' '))"
}

echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) cores; $runs run(s) per size"
declare -A first=()
for n in "${sizes[@]}"; do
    old=$store/kstv_calc_bench_${n}_old.dxf
    new=$store/kstv_calc_bench_${n}_new.dxf
    if [[ ! -s $old || ! -s $new ]]; then
        echo "generating the $n-entity pair..." >&2
        "$gen" "$old.part" --entities "$n" --seed 1 >/dev/null || die "generator failed"
        mv "$old.part" "$old"
        "$revise" "$old" "$new.part" --counts "$store/kstv_calc_bench_${n}.counts" >/dev/null ||
            die "revision maker failed"
        mv "$new.part" "$new"
    fi
    old_bytes=$(stat -c %s "$old")
    bytes=$((old_bytes + $(stat -c %s "$new")))
    cat "$old" "$new" >/dev/null # every run reads from the page cache
    cat_s=() dx_s=() rd_s=() rd2_s=() rd_kb=() job_s=() job_kb=() png_s=() pr_s=() cmp_s=() cmp_kb=()
    for ((r = 1; r <= runs; r++)); do
        echo "$n entities: run $r of $runs..." >&2
        t0=$(now)
        cat "$old" >/dev/null
        cat_s+=("$(calc %.6f "$(now) - $t0")")

        "$dxflib" "$old" >"$work/o" 2>"$work/err" || die "dxflib parse failed"
        field read_seconds "$work/o" kstv_bench_dxflib
        dx_s+=("$v")

        "$dbbench" read "$old" >"$work/o" 2>"$work/err" || die "the host's read failed"
        field read_seconds "$work/o" "kstv_dbbench read"
        a=$v
        field peak_rss_kb "$work/o" "kstv_dbbench read"
        rd_kb+=("$v")
        "$dbbench" read "$new" >"$work/o" 2>"$work/err" || die "the host's read failed"
        field read_seconds "$work/o" "kstv_dbbench read"
        rd_s+=("$a")
        rd2_s+=("$(calc %.6f "$a + $v")")

        rm -rf "$work/jobs" && mkdir "$work/jobs"
        TMPDIR=$work/jobs ARXHOST_REGISTRY=$work/registry.sqlite3 \
            /usr/bin/time -f '%e %M' -o "$work/time" \
            "$host" --batch --load "$module" --eval "(KSTV_CALC_NEW \"$old\" \"$new\")" \
            >"$work/o" 2>&1 || die "the job failed: $(tail -5 "$work/o")"
        grep -q '^(T ' "$work/o" || die "the job failed: $(tail -5 "$work/o")"
        read -r secs kb <"$work/time"
        job_s+=("$secs") job_kb+=("$kb")

        rm -rf "$work/pictures" && mkdir "$work/pictures"
        "$render" "$old" "$work/pictures" --size 1600x1200 >"$work/o" 2>"$work/err" ||
            die "kstv_renderbench failed"
        field read_seconds "$work/o" kstv_renderbench
        pr_s+=("$v")
        field png_seconds "$work/o" kstv_renderbench
        png_s+=("$v")

        rm -rf "$work/jobs" && mkdir "$work/jobs"
        ARXHOST_REGISTRY=$work/registry.sqlite3 /usr/bin/time -f '%e %M' -o "$work/time" \
            "$cli" compare "$old" "$new" --out "$work/jobs" >"$work/o" 2>&1
        status=$?
        ((status <= 1)) || die "kestrovale compare failed: $(tail -5 "$work/o")"
        # time says so first when the exit status is not 0 (1: differences found).
        read -r secs kb < <(tail -n 1 "$work/time")
        cmp_s+=("$secs") cmp_kb+=("$kb")
    done
    rm -rf "$work/jobs" "$work/pictures"

    c=$(median "${cat_s[@]}") dx=$(median "${dx_s[@]}") rd=$(median "${rd_s[@]}")
    rd2=$(median "${rd2_s[@]}") job=$(median "${job_s[@]}") png=$(median "${png_s[@]}")
    pr=$(median "${pr_s[@]}") cmp=$(median "${cmp_s[@]}")
    jkb=$(median "${job_kb[@]}") ckb=$(median "${cmp_kb[@]}") rkb=$(median "${rd_kb[@]}")
    echo
    printf '%s entities: old %.1f MB, both %.1f MB (MB = 10^6 bytes)\n' "$n" \
        "$(calc %.3f "$old_bytes / 1e6")" "$(calc %.3f "$bytes / 1e6")"
    row() { printf '  %-36s %10s   %-28s %s\n' "$@"; }
    row "cat of the old drawing" "$c s" "$(calc %.0f "$old_bytes / 1e6 / $c") MB/s" ""
    row "dxflib's bare parse of it" "$dx s" "$(calc %.0f "$old_bytes / 1e6 / $dx") MB/s" ""
    row "host's read of it, full model" "$rd s" "$(calc %.0f "$old_bytes / 1e6 / $rd") MB/s" ""
    row "  read vs dxflib (speed)" "$(calc %.2fx "$dx / $rd")" "" "$(verdict "$(calc %.2f "$dx / $rd")" 15 '>=')"
    row "  read vs cat (time)" "$(calc %.2fx "$rd / $c")" "" "$(verdict "$(calc %.2f "$rd / $c")" 10 '<=')"
    row "  peak memory of the read / file" "$(calc %.2fx "$rkb * 1024 / $old_bytes")" "" ""
    row "host's read of both" "$rd2 s" "" ""
    row "whole compare job (host program)" "$job s" "" ""
    row "  job / read of both" "$(calc %.2fx "$job / $rd2")" "" "$(verdict "$(calc %.2f "$job / $rd2")" 2 '<=')"
    row "  job's peak memory / both files" "$(calc %.2fx "$jkb * 1024 / $bytes")" \
        "$(calc %.0f "$jkb / 1024") MB" "$(verdict "$(calc %.2f "$jkb * 1024 / $bytes")" 1.5 '<=')"
    row "PNG 1600x1200 of the old drawing" "$png s" "read in that process: $pr s" ""
    row "  PNG / its read" "$(calc %.2fx "$png / $pr")" "" "$(verdict "$(calc %.2f "$png / $pr")" 2 '<=')"
    row "kestrovale compare, with pictures" "$cmp s" "peak $(calc %.0f "$ckb / 1024") MB" ""
    row "  compare / read of both" "$(calc %.2fx "$cmp / $rd2")" "" ""
    if [[ -n ${first[n]:-} ]]; then
        # Per entity against the first size: 1.00 is linear.
        for key in read job png compare; do
            case $key in read) t=$rd ;; job) t=$job ;; png) t=$png ;; compare) t=$cmp ;; esac
            g=$(calc %.2f "($t / $n) / (${first[$key]} / ${first[n]})")
            row "  growth of the $key from ${first[n]}" "${g}x" "per entity" "$(verdict "$g" 1.3 '<=')"
        done
    else
        first=([n]=$n [read]=$rd [job]=$job [png]=$png [compare]=$cmp)
    fi
done
echo
echo "Medians of $runs run(s). The job and compare times include starting the host program;"
echo "compare also writes the pictures (PNG and SVG) and the report page."
