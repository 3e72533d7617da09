#!/usr/bin/env bash
# Times whole compare jobs (KSTV_CALC_NEW through the host program) on generated revision
# pairs of several sizes, against two floors measured in the same run: `cat` of both
# files, and the host reading both files (kstv_dbbench). Prints per size the medians of
# the total and of each phase, the throughput, the peak memory as a multiple of the two
# files, and how each step in size grows the time against the linear prediction.
# Builds nothing: point BUILD at a build folder that has the tools and the module.
#
# usage: run_bench.sh [--quick] [--runs R] [--change-list] [N ...]
#   N        model space entities of the old drawing (default: 10000 100000 1000000)
#   --runs R timed runs per size (default 3); medians are reported
#   --quick  smoke check: sizes 2000 and 20000, 1 run
#   --change-list  each run also times the job without its change list (KSTV_NO_CHANGE_LIST),
#            the two alternating in turn, and prints both medians and their ratio
# Environment: BUILD (default build), TMPDIR (where the drawings are kept, default /tmp).
set -uo pipefail
source "$(dirname "$0")/../common.sh"

runs=3
sizes=()
change_list=0
while (($#)); do
    case $1 in
        --quick) sizes=(2000 20000) runs=1 ;;
        --change-list) change_list=1 ;;
        --runs) runs=${2:-}; shift ;;
        -h | --help) sed -n '9,16s/^# \{0,1\}//p' "$0"; exit 0 ;;
        -*) die "unknown option $1" ;;
        *) sizes+=("$1") ;;
    esac
    shift
done
((${#sizes[@]})) || sizes=(10000 100000 1000000)
[[ $runs =~ ^[1-9][0-9]*$ ]] || die "--runs needs a positive integer"

build=${BUILD:-build}
gen=$build/bench/db/kstv_gen_drawing
revise=$build/bench/calc/kstv_make_revision
dbbench=$build/bench/db/kstv_dbbench
host=$build/host/program/arxhost
module=$build/modules/kstv_calc.arx
for tool in "$gen" "$revise" "$dbbench" "$host" "$module"; do
    [[ -e $tool ]] || die "$tool not found; build it first"
done
store=${TMPDIR:-/tmp}
make_work_folder

printf '%-9s %8s %7s %7s %7s %7s %7s %7s %7s %8s %8s %7s\n' entities MB cat_s read_s \
    job_s read match tables drawings MB/s job/read peak
first_n="" first_s=""
for n in "${sizes[@]}"; do
    old=$store/kstv_calc_bench_${n}_old.dxf
    new=$store/kstv_calc_bench_${n}_new.dxf
    if [[ ! -s $old || ! -s $new ]]; then
        echo "generating the $n-entity pair..." >&2
        "$gen" "$old.part" --entities "$n" --seed 1 >/dev/null || die "generator failed"
        mv "$old.part" "$old"
        "$revise" "$old" "$new.part" --counts "$store/kstv_calc_bench_${n}.counts" ||
            die "revision maker failed"
        mv "$new.part" "$new"
    fi
    bytes=$(($(stat -c %s "$old") + $(stat -c %s "$new")))
    cat "$old" "$new" >/dev/null
    cat_s=() read_s=() job_s=() peak_kb=() p_read=() p_match=() p_tables=() p_draw=()
    nolist_s=() nolist_kb=() p_changes=()
    for ((r = 1; r <= runs; r++)); do
        t0=$(now)
        cat "$old" "$new" >/dev/null
        cat_s+=("$(awk -v a="$t0" -v b="$(now)" 'BEGIN { print b - a }')")
        a=$("$dbbench" read "$old" | sed -n 's/^read_seconds=//p')
        b=$("$dbbench" read "$new" | sed -n 's/^read_seconds=//p')
        read_s+=("$(awk -v a="$a" -v b="$b" 'BEGIN { print a + b }')")

        # With --change-list the job without its list runs before the one with it in odd
        # runs and after it in even ones, so that a drift of the machine's speed falls on
        # both alike.
        order=(with)
        if ((change_list)); then
            if ((r % 2)); then order=(without with); else order=(with without); fi
        fi
        for variant in "${order[@]}"; do
            # The job makes its directory in the temporary folder ($TMPDIR), here one of
            # the benchmark's own that goes with it.
            rm -rf "$work/jobs" "$work/phases" && mkdir "$work/jobs"
            nolist=()
            [[ $variant == without ]] && nolist=(KSTV_NO_CHANGE_LIST=1)
            env "${nolist[@]}" TMPDIR=$work/jobs KSTV_JOB_PHASES=$work/phases \
                ARXHOST_REGISTRY=$work/registry.sqlite3 \
                /usr/bin/time -f '%e %M' -o "$work/time" \
                "$host" --batch --load "$module" --eval "(KSTV_CALC_NEW \"$old\" \"$new\")" \
                >"$work/out" 2>&1 || die "the job failed: $(tail -5 "$work/out")"
            grep -q '^(T ' "$work/out" || die "the job failed: $(tail -5 "$work/out")"
            read -r secs kb <"$work/time"
            if [[ $variant == without ]]; then
                nolist_s+=("$secs")
                nolist_kb+=("$kb")
                continue
            fi
            job_s+=("$secs")
            peak_kb+=("$kb")
            if [[ -s $work/phases ]]; then
                p_read+=("$(sed -n 's/^read //p' "$work/phases")")
                p_match+=("$(sed -n 's/^match //p' "$work/phases")")
                p_tables+=("$(sed -n 's/^tables //p' "$work/phases")")
                p_changes+=("$(sed -n 's/^changes //p' "$work/phases")")
                p_draw+=("$(sed -n 's/^drawings //p' "$work/phases")")
            fi
        done
    done
    rm -rf "$work/jobs"
    job=$(median "${job_s[@]}")
    rd=$(median "${read_s[@]}")
    ph() { if (($#)); then median "$@"; else printf -- -; fi; }
    printf '%-9s %8.1f %7s %7s %7s %7s %7s %7s %7s %8.1f %8.2f %6.2fx\n' "$n" \
        "$(awk -v b="$bytes" 'BEGIN { print b / 1e6 }')" "$(median "${cat_s[@]}")" "$rd" "$job" \
        "$(ph "${p_read[@]}")" "$(ph "${p_match[@]}")" "$(ph "${p_tables[@]}")" "$(ph "${p_draw[@]}")" \
        "$(awk -v b="$bytes" -v t="$job" 'BEGIN { print b / 1e6 / t }')" \
        "$(awk -v j="$job" -v r="$rd" 'BEGIN { print j / r }')" \
        "$(awk -v k="$(median "${peak_kb[@]}")" -v b="$bytes" 'BEGIN { print k * 1024 / b }')"
    if ((change_list)); then
        # Each run's own ratio first: the two jobs of a run meet the same load.
        ratios=()
        for ((k = 0; k < ${#job_s[@]}; k++)); do
            ratios+=("$(awk -v a="${job_s[k]}" -v b="${nolist_s[k]}" 'BEGIN { print a / b }')")
        done
        without=$(median "${nolist_s[@]}")
        awk -v w="$job" -v wo="$without" -v r="$(median "${ratios[@]}")" \
            -v all="${ratios[*]}" -v c="$(ph "${p_changes[@]}")" \
            -v pk="$(median "${peak_kb[@]}")" -v pko="$(median "${nolist_kb[@]}")" 'BEGIN {
            printf "          change list: job %.3f s with, %.3f s without; per-run ratio median %.3f (%s);\n", w, wo, r, all
            printf "          its phase %s s; peak %.0f MB with, %.0f MB without\n", c, pk / 1024, pko / 1024 }'
    fi
    if [[ -n $first_n ]]; then
        awk -v n="$n" -v t="$job" -v n0="$first_n" -v t0="$first_s" 'BEGIN {
            printf "          step from %d: %.2f of the linear prediction\n", n0, t / (t0 * n / n0) }'
    fi
    first_n=$n first_s=$job
done
echo "job_s also holds the start of the host, closing the reports and deleting both databases."
echo "columns: cat_s = cat of both files; read_s = the host reading both (floor); job_s = whole"
echo "KSTV_CALC_NEW job in the host program; read..drawings = its phases; peak = peak RSS"
echo "as a multiple of the two files together. Medians of $runs run(s)."
